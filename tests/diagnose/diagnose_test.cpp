// Automatic repair: each kind of damage undone exactly, clean text left byte
// for byte, partial damage repaired in its own region only.

#include "diagnose/Diagnose.h"

#include <gtest/gtest.h>
#include <unicode/ucnv.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "diagnose/Signs.h"
#include "diagnose/Undo.h"
#include "repair/Transforms.h"

namespace skarvel {
namespace {

const char* kJapanese =
    "来週の会議の資料を送ります。内容を確認して、問題があれば連絡してください。\r\n"
    "今回は新しいサーバーの設定について説明します。作業は金曜日の午後に行う予定です。\r\n"
    "ご不明な点があれば、いつでもお気軽にお問い合わせください。よろしくお願いします。\r\n";
const char* kGerman =
    "Liebe Grüße aus München! Das Wetter ist schön, aber die Straßen sind voller Schnee.\r\n"
    "Wir hören uns nächste Woche, dann können wir über die Änderungen am Vertrag sprechen.\r\n";
const char* kEnglish =
    "The meeting has been moved to Thursday afternoon, because the projector in the small\r\n"
    "room is broken again. Please bring your notes from last week and the draft budget.\r\n";

ByteString Convert(const ByteString& utf8, const char* to) {
    UErrorCode err = U_ZERO_ERROR;
    std::string out(utf8.size() * 4 + 16, '\0');
    const int32_t n = ucnv_convert(to, "UTF-8", out.data(), static_cast<int32_t>(out.size()),
                                   utf8.data(), static_cast<int32_t>(utf8.size()), &err);
    EXPECT_TRUE(U_SUCCESS(err)) << to;
    out.resize(static_cast<std::size_t>(n));
    return out;
}

// Bytes read through a single-byte table as a mail reader does it
// (Windows-1252's unassigned bytes pass as C1 controls), stored as UTF-8.
ByteString Misread(const ByteString& bytes, const char* table) {
    ByteString out;
    for (unsigned char b : bytes) {
        const bool bPass = std::string(table) == "windows-1252" &&
                           (b == 0x81 || b == 0x8D || b == 0x8F || b == 0x90 || b == 0x9D);
        if (b < 0x80) {
            out.push_back(static_cast<char>(b));
        } else if (bPass) {  // the C1 control of the same number, in UTF-8
            out.push_back('\xC2');
            out.push_back(static_cast<char>(b));
        } else {
            UErrorCode err = U_ZERO_ERROR;
            char u[8];
            const char byte = static_cast<char>(b);
            const int32_t n = ucnv_convert("UTF-8", table, u, sizeof u, &byte, 1, &err);
            out.append(u, static_cast<std::size_t>(n));
        }
    }
    return out;
}

ByteString Strip(ByteString s) {
    for (char& c : s) c = static_cast<char>(c & 0x7F);
    return s;
}

ByteString QpEncode(const ByteString& s) {
    ByteString out;
    int column = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const unsigned char b = static_cast<unsigned char>(s[i]);
        if (b == '\r' && i + 1 < s.size() && s[i + 1] == '\n') {
            out += "\r\n";
            ++i;
            column = 0;
            continue;
        }
        char piece[4];
        if (b == '=' || b > 0x7E || (b < 0x20 && b != '\t')) {
            std::snprintf(piece, sizeof piece, "=%02X", b);
        } else {
            piece[0] = static_cast<char>(b);
            piece[1] = '\0';
        }
        if (column + static_cast<int>(std::strlen(piece)) > 75) {
            out += "=\r\n";
            column = 0;
        }
        out += piece;
        column += static_cast<int>(std::strlen(piece));
    }
    return out;
}

struct Kind {
    const char* name;
    ByteString orig;
    ByteString damaged;
    const char* firstStep;
};

TEST(Diagnose, UndoesEachKindExactly) {
    const ByteString ja = kJapanese;
    const ByteString jis = Convert(ja, "ISO-2022-JP");
    ByteString jisLost;
    for (char c : jis) {
        if (c != '\x1b') jisLost += c;
    }
    const ByteString sjis = Convert(ja, "Shift_JIS");
    const ByteString euc = Convert(ja, "EUC-JP");
    // Stripped, Russian reads as capitals and symbols that come close to
    // plain ASCII; identifiers among it stay as they are.
    const ByteString koi8 = Convert(
        "Параметр vm.swappiness (начиная с Linux 2.6.0) задаёт, насколько охотно ядро "
        "выгружает страницы.\n"
        "Значение по умолчанию хранится в /proc/sys/vm/swappiness и обычно равно 60.\n"
        "Вызов mmap(2) возвращает ошибку ENOMEM, если памяти не хватает.\n"
        "Смотрите также: sysctl(8), proc(5), cgroups(7).\n",
        "KOI8-R");
    const ByteString koi8Prose = Convert(
        "Процедура обновления занимает несколько минут и требует перезагрузки системы.\n"
        "Программа проверяет настройки сервера перед запуском основного процесса.\n"
        "Документация описывает параметры конфигурации подробно.\n",
        "KOI8-R");
    // One sentence, no capital: nothing but capitals once stripped.
    const ByteString koi8Sentence =
        Convert("размер файла указан неверно, проверьте настройки сервера.\n", "KOI8-R");
    // A paragraph whose commands in small letters outnumber a third of its
    // capitals: its first line alone reads as stripped Russian.
    const ByteString koi8Commands = Convert(
        "сборка займёт несколько минут на медленной машине.\n"
        "для сборки запустите make install, затем make check и make test.\n",
        "KOI8-R");
    const ByteString french = Convert(
        "Si vous avez un problème, répondez à ce message avant la réunion.\n"
        "La réunion est déplacée à quinze heures, après le déjeuner.\n",
        "WINDOWS-1252");
    const std::vector<Kind> kinds = {
        {"qp utf-8", kGerman, QpEncode(kGerman), "qp-decode"},
        {"qp shift_jis", sjis, QpEncode(sjis), "qp-decode"},
        {"jis without ESC", jis, jisLost, "jis-esc"},
        {"euc-jp stripped", euc, Strip(euc), "recover euc-jp"},
        {"shift_jis stripped", sjis, Strip(sjis), "recover shift_jis"},
        {"koi8-r stripped", koi8, Strip(koi8), "recover koi8-r"},
        // Plain prose of long words, all capitals once stripped, that the
        // text model finds only a little odd: the capitals that began its
        // sentences, now small letters, tell.
        {"koi8-r prose stripped", koi8Prose, Strip(koi8Prose), "recover koi8-r"},
        {"koi8-r sentence stripped", koi8Sentence, Strip(koi8Sentence), "recover koi8-r"},
        {"koi8-r with commands stripped", koi8Commands, Strip(koi8Commands), "recover koi8-r"},
        // Only the accents are lost, and the text model of characters barely
        // minds: the marks of à and the words the recovery makes known tell.
        {"windows-1252 stripped", french, Strip(french), "recover windows-1252"},
        {"rot13", kEnglish, Rot13(kEnglish), "rot13"},
        {"rot13 over jis", jis, Rot13(jis), "rot13"},
        {"utf-8 as windows-1252", kGerman, Misread(kGerman, "windows-1252"),
         "mojibake utf-8 read as windows-1252"},
        {"utf-8 as windows-1252 twice", ja, Misread(Misread(ja, "windows-1252"), "windows-1252"),
         "mojibake utf-8 read as windows-1252"},
        {"utf-8 as iso-8859-1", ja, Misread(ja, "ISO-8859-1"), "mojibake utf-8 read as iso-8859-1"},
        {"shift_jis as windows-1252", sjis, Misread(sjis, "windows-1252"),
         "mojibake shift_jis read as windows-1252"},
        // EUC-JP uses no byte where the two tables differ: either name is right.
        {"euc-jp as iso-8859-1", euc, Misread(euc, "ISO-8859-1"), "mojibake euc-jp read as"},
    };
    for (const Kind& k : kinds) {
        ASSERT_NE(k.orig, k.damaged) << k.name;
        const std::vector<Diagnosis> d = Diagnose(k.damaged);
        ASSERT_FALSE(d.empty());
        EXPECT_EQ(d[0].result, k.orig) << k.name;
        ASSERT_FALSE(d[0].steps.empty()) << k.name;
        EXPECT_EQ(d[0].steps[0].name.rfind(k.firstStep, 0), 0u)
            << k.name << ": " << d[0].steps[0].name;
        EXPECT_GT(d[0].confidence, 0.5) << k.name;
        EXPECT_FALSE(d[0].changed.empty()) << k.name;
    }
}

TEST(Diagnose, LeavesCleanTextByteForByte) {
    const ByteString ja = kJapanese;
    std::vector<ByteString> clean = {
        kEnglish,
        "x=10, y=FF and $BASH stay as they are; so does a=b.\n",
        // Code and changelogs: "=" before digits, hex digits and line ends.
        "  * Build with _TIME_BITS=64 and -Durlify=false, see commit\n"
        "    9e3552523ebd3385487e01e3e7af37b8c0efaf57 and the option LoadCredentials=\n"
        "    of the unit file.\n",
        "constexpr const char* kUsage =\n    \"Usage: tool [OPTIONS]\";\n",
        "grep is faster on expressions like '[\xC3\xA1\xC3\xA9\xC3\xAD\xC3\xB3\xC3\xBA]'.\n",
        "From: someone@example.org\nSubject: Re: notes\nMIME-Version: 1.0\n\nShort body.\n",
        kGerman,
        Convert(kGerman, "ISO-8859-1"),
        // Backticks and pipes, as stripped accents leave them (à is `, ü |).
        "Run `make` and then `make install`; to filter, pipe it: ls|grep foo|sort -u.\n"
        "If the build fails, read the log and try again with verbose output turned on.\n",
        "THE SOFTWARE IS PROVIDED \"AS IS\", WITHOUT WARRANTY OF ANY KIND, EXPRESS OR IMPLIED,\n"
        "INCLUDING BUT NOT LIMITED TO THE WARRANTIES OF MERCHANTABILITY, FITNESS FOR A\n"
        "PARTICULAR PURPOSE AND NONINFRINGEMENT. IN NO EVENT SHALL THE AUTHORS BE LIABLE.\n",
        ja,
        Convert(ja, "EUC-JP"),
        Convert(ja, "Shift_JIS"),
        Convert(ja, "ISO-2022-JP"),
        "Привет! Это обычный текст на русском языке, ничего не сломано.\n",
        "这是一段普通的中文文本，没有任何损坏。\n",
        "이것은 손상되지 않은 평범한 한국어 문장입니다.\n",
        // Base64 (of Japanese UTF-8): it reads oddly, but keeps no punctuation
        // as text that lost its high bits would.
        "5p2l6YCx44Gu5Lya6K2w44Gu6LOH5paZ44KS6YCB44KK44G+44GZ44CC5YaF5a6544KS56K66KqN\n"
        "44GX44Gm44CB5ZWP6aGM44GM44GC44KM44Gw6YCj57Wh44GX44Gm44GP44Gg44GV44GE44CC5LuK\n"
        "5Zue44Gv5paw44GX44GE44K144O844OQ44O844Gu6Kit5a6a44Gr44Gk44GE44Gm6Kqs5piO44GX\n"
        "44G+44GZ44CC\n",
        // A MIME part's header fields, some folded without the leading space,
        // full of tokens: they read oddly, and are no stripped text.
        "--0f9a7c21-5d3e-4b8a-9c6d-2e1f0a9b8c7d\n"
        "Content-Type: text/plain; charset=\"us-ascii\"\n"
        "Content-Transfer-Encoding: quoted-printable\n"
        "X-Relay-Diagnostics:\n"
        "1;RLAY104MB2271;27:hlkUvNGBeu3YV4IedU7OW2vwEDdwPwrUx51UTU5uZ7F+J/T67S6+CPvI9NM0NA+UjRbyn"
        "hgIDnrIFAh2ehUUwFdkoidfcVGquxaXfFteaSoKR+dN5fHZt8ClOnd5qY+PsR==\n"
        "X-Relay-Mailbox-Delivery:\n"
        "ucf:0;jmr:0;auth:1;dest:I;ENG:(2062000161)(2061607166)(2061608174)(3001195)(3900095)(392"
        "0089)(5215004)(3950130)(3990090)(8110004);\n"
        "X-Relay-Info:\n"
        "    HH1crhGequvm6DeFD4jGkDUG2JateX0uolEnmcxDnBd76NWBA32cg1xm9UcpULVNc0mnNzc5h0+7AjaKdVNj"
        "C+yoVY7rSYpGppkQYBnd8f/LT6sVI991+LYDu+H2kmjTws1ileqLXDQ4wKot2mQFGvu7EZTs74dXxYg9JZG08UQk"
        "CyZWbO77wmcZBXBmXzJy+rb39Gw7AjSa+i+Q6I6dkS==\n"
        "X-Relay-Delivery: wZGrgu/W7LtbK7aUeW4AN/r9MjHOMQNYlAYtlNfD6DJh==\n"
        "X-Relay-Message-Info:\n"
        "    ooWUBOTjQ6Uv/4L7r4BIPumE8yVxTrrDIWZRJPZLjVNY9wHT49lxOWqdnSvTj3bPEXK8tUOz/msAQGs1UGlR"
        "yFEfRVhswi34IqPoRYDgY8+Ol/Z6v0X5fn5qpwjYN6bGnSCwds2lR7g8Ei9rdrhgzaRErV+aqoFn7BgBWRYuntAw"
        "WzMR3s2qYOMmm8IK+JD1rndzByYfrdH8gCsOeznrxl7LAuPJi01e6MpIcB1QHYz3qv56SX8Gy84y8RNjvV8CqNAM"
        "mbdzOhOGR4j18cKqBtuWi5Jk/9EtMDzQY0EBhHFrY3p6YY8WKBEChlagX3ZDImUU/i6CJdd9fqsAPEgsLnlr3reN"
        "I8gTRmUnSUJ9KtdfR3bSgj321ExufcTxLcfFCZiUoiFDynaZkJCgZ2qt2q6Vgx435u/qSscGxt0G487y23ICTeYd"
        "2Md9HIF76U7Fu6KU1oFXo376lX5USvsDw05/w0HOZMHObZfA6mobUPOZwPk9ZE4mcSdM/rgbQZ9a9ACPvQMY+7Jk"
        "BUEUVxECA7EYIAuaZ8Uxzx+arABak6zxIYcbUoNeU8Wpj7ws6iIs9jLKdAj1qxN7zfR6htDSNnytCdPpInVjrSq2"
        "zNccRtjgr/1T9LMitoalsTtMqlDDQlx3A0eQ2/SxpfqWs1CIplwzjOqEE6Z6nODgSnYcoHTER2DfrvqvYtnM27ao"
        "\n",
        // A code of letters and digits, which double-byte encodings would
        // read as a few rare characters: stripped text has punctuation.
        "Received: from mail.example.org (mail.example.org [192.0.2.7])\n"
        "\tby mx.example.net with ESMTP id 5yaGKbXJD2aSJd;\n"
        "From: Lin <lin@example.org>\nSubject: your code\n\n"
        "Your code: CeQIfHhPkUR4M\n\n-- \nLin\n",
        // Rules under headings: read as stripped KOI8-R, a row of letters.
        "Some earlier text that reads like any changelog entry in plain English.\n\n"
        "Documentation changes\n^^^^^^^^^^^^^^^^^^^^^\n* #3120: add an example of setup_requires\n"
        "\n\nv1.2.0\n------\n",
        // Line art: read as cp437, pairs of its characters would make letters.
        "\xE2\x94\x9C\xE2\x94\xA4 \xE2\x94\xBC\xE2\x94\x90"
        "a\xE2\x94\xBC\xE2\x94\x90"
        "a"
        "\xE2\x94\xBC\xE2\x94\x90 \xE2\x94\x9C\xE2\x94\xA4\n",
        "",
        // A stray NUL under a message: junk, not a character that lost its
        // high bits with the line end before it.
        ByteString("I am having great difficulty accessing your files.\n.\n\n") + '\0' + "\n",
    };
    // A multipart message whose delimiter lines stand alone between blank
    // lines: random letters and digits, a short paragraph each, that read as
    // junk and as Chinese once "recovered". As long as a message, and as
    // long as an archive, whose paragraphs are recovered each on its own.
    const std::string boundary = "Kx0j4QaZ.8dWn2Lp.Rt7Yc1Vb";
    for (const int parts : {3, 110}) {
        ByteString multipart =
            "From: a@example.org\nMIME-Version: 1.0\n"
            "Content-Type: multipart/mixed; boundary=\"" +
            boundary + "\"\n\nThis is a message in MIME format.\n\n";
        for (int i = 0; i < parts; ++i) multipart += "--" + boundary + "\n\n" + kEnglish + "\n";
        clean.push_back(multipart + "--" + boundary + "--\n");
    }
    for (const ByteString& text : clean) {
        const std::vector<Diagnosis> d = Diagnose(text);
        ASSERT_FALSE(d.empty());
        EXPECT_TRUE(d[0].steps.empty()) << text << " -> " << d[0].steps[0].name;
        EXPECT_EQ(d[0].result, text);
        EXPECT_TRUE(d[0].changed.empty());
    }
}

// A stripped Shift_JIS paragraph that starts with a kanji of lead byte 0x8A
// (皆 is LF 'F' once stripped) seems to start with one more blank line; the
// kanji is read whole, and the step still says where the paragraph starts.
// A greeting on a line of its own (皆様 is "3'MM" in stripped EUC-JP) is too
// short to convince alone, and follows the paragraphs around it.
TEST(Diagnose, RecoversShortAndBlankLookingParagraphsOfAMail) {
    const ByteString head = "From: a@example.org\nSubject: update\n\n";
    const ByteString body =
        "新しい版のパッケージをサーバに上げました。更新して試してください。\n\n"
        "皆様、問題があれば、このメールに返信してください。よろしくお願いします。\n";
    const ByteString greeted = "皆様\n\n" + body + "\n山田\n";
    for (const auto& [text, encoding] :
         {std::pair{body, "Shift_JIS"}, std::pair{greeted, "EUC-JP"}}) {
        const ByteString mail = head + Convert(text, encoding);
        const std::vector<Diagnosis> d = Diagnose(head + Strip(Convert(text, encoding)));
        EXPECT_EQ(d[0].result, mail) << encoding;
        ASSERT_FALSE(d[0].steps.empty()) << encoding;
        EXPECT_EQ(d[0].steps[0].begin, static_cast<Offset>(head.size())) << encoding;
        EXPECT_EQ(d[0].steps.back().end, static_cast<Offset>(mail.size())) << encoding;
        EXPECT_GT(d[0].confidence, 0.5) << encoding;
    }
}

// A message's body, written in an encoding, for the tables of mails below.
struct MailBody {
    const char* encoding;
    const char* body;
};

// A short mail, stripped: a greeting, a question of a line or two, thanks,
// each a paragraph too short to convince alone. The question reads as junk
// beyond doubt, and the rest follows it.
TEST(Diagnose, RecoversAShortMailOfShortParagraphs) {
    const ByteString head = "From: Lin <lin@example.org>\nTo: dev@example.org\nSubject: config\n\n";
    const MailBody mails[] = {
        {"BIG5", "你好，\n\n請問設定檔在哪個目錄？\n\n謝謝！\n"},
        {"GB2312", "你好，\n\n请问配置文件在哪个目录？\n\n谢谢！\n"},
        {"EUC-KR", "안녕하세요,\n\n설정 파일은 어디에 있습니까?\n\n감사합니다.\n"},
        {"EUC-JP", "こんにちは。\n\n設定ファイルはどこにありますか。\n\nよろしく。\n"},
        {"KOI8-R", "Привет!\n\nГде лежит файл настроек?\n\nСпасибо.\n"},
    };
    for (const auto& m : mails) {
        const ByteString mail = head + Convert(m.body, m.encoding) + "-- \nLin\n";
        const std::vector<Diagnosis> d = Diagnose(Strip(mail));
        EXPECT_EQ(d[0].result, mail) << m.encoding;
    }
}

// A line of a few characters amid ASCII (a web address, a file's path,
// English words)
// changes too few of its bytes for a recovery of its own, and follows the
// recovery of the message around it.
TEST(Diagnose, AFewCharactersAmidAsciiFollowTheRecoveryOfTheirMessage) {
    const ByteString head = "From: Taro Yamada <taro@example.org>\nSubject: update\n\n";
    const MailBody cases[] = {
        {"Big5",
         "新的軟體套件已經上傳到伺服器，請更新後再試一次。\n"
         "如果有問題，請回覆這封郵件。謝謝大家的幫忙。\n\n"
         "    詳細說明請看： <https://example.org/manual/install.html>\n"},
        {"Shift_JIS",
         "新しい版のパッケージをサーバに上げました。更新して試してください。\n"
         "問題があれば、このメールに返信してください。\n\n"
         "バージョン 2.4 of the tool is now the default on every server.\n"},
        {"KOI8-R",
         "Завтра утром мы перенесём сервер в новую комнату на втором этаже.\n"
         "Если у вас остались открытые файлы, закройте их до конца рабочего дня.\n\n"
         "    /var/lib/example/cache/state_cache_file_name.db (по умолчанию)\n"},
    };
    for (const auto& c : cases) {
        const ByteString body = Convert(std::string(c.body) + "\n-- \nTaro\n", c.encoding);
        EXPECT_EQ(Diagnose(head + Strip(body))[0].result, head + body) << c.encoding;
    }
}

// A paragraph of a stripped Russian message that is mostly codes and
// identifiers gains far less than a tenth of its cost by the recovery, as a
// paragraph that convinces alone must; the message's other paragraph did,
// and it follows.
TEST(Diagnose, AParagraphOfCodesFollowsTheRecoveryOfItsMessage) {
    const ByteString head = "From: Taro Yamada <taro@example.org>\nSubject: Re: server\n\n";
    const ByteString body = Convert(
        "Завтра утром мы перенесём сервер в новую комнату на втором этаже.\n"
        "Если у вас остались открытые файлы, закройте их до конца рабочего дня.\n\n"
        "значения (по умолчанию выключено).\n"
        "326\t214\tD6\tЦ\tЗАГЛАВНАЯ БУКВА\n"
        "327\t215\tD7\tВ\tЗАГЛАВНАЯ БУКВА\n"
        "330\t216\tD8\tЬ\tЗАГЛАВНЫЙ МЯГКИЙ ЗНАК\n"
        "с флагом O_NONBLOCK вызов возвращает EAGAIN, если данных нет\n",
        "KOI8-R");
    const std::vector<Diagnosis> d = Diagnose(head + Strip(body));
    EXPECT_EQ(d[0].result, head + body);
    // The paragraph that followed holds a recovery of its own as well: the
    // alternatives offer each text once, none surer than the first leaves
    // room for (recovering the first paragraph alone was 100%).
    for (std::size_t i = 0; i < d.size(); ++i) {
        for (std::size_t j = 0; j < i; ++j) EXPECT_NE(d[i].result, d[j].result) << j << ", " << i;
        if (i > 0) {
            EXPECT_LE(d[0].confidence + d[i].confidence, 1.0 + 1e-9) << i;
        }
    }
}

// A message whose text part lost its high bits and that carries an
// attachment in base64: the text is recovered, the attachment, whose lines a
// stripped text could be read into, stays, so the repair is not refused for
// decoding a part declared base64.
TEST(Diagnose, RecoversTheTextBesideAnAttachment) {
    const ByteString head =
        "From: a@example.org\nSubject: test\nMIME-Version: 1.0\n"
        "Content-Type: multipart/mixed; boundary=\"XYZ\"\n\n--XYZ\n"
        "Content-Type: text/plain; charset=gb2312\nContent-Transfer-Encoding: 8bit\n\n";
    const ByteString text = Convert(
        "大家好，\n\n新版本的软件包已经上传到服务器，请大家更新后测试一下。\n"
        "如果有问题，请直接回复这封邮件。\n",
        "GB2312");
    const ByteString tail =
        "\n--XYZ\nContent-Type: application/octet-stream\nContent-Transfer-Encoding: base64\n\n"
        "OQyMfXJHNCzYEA8vb3cNZdZw5Y4DUdiujk9urDQvwjG3sIcW6z/BKJa5YiMXdJQodzPCjui6U721\n"
        "a4gkV31T7MKKcKYcdRChzYkhbKFs/8rqSYdHfobbzLlwRvwuGDhOUdggxcPvgAU6iK45lt5Q6AGG\n"
        "WzaYZU6/\n\n--XYZ--\n";
    const std::vector<Diagnosis> d = Diagnose(head + Strip(text) + tail);
    EXPECT_EQ(d[0].result, head + text + tail);
    ASSERT_FALSE(d[0].steps.empty());
    for (const RepairStep& step : d[0].steps) {
        EXPECT_EQ(step.name, "recover gb2312");
        EXPECT_LE(step.end, static_cast<Offset>(head.size() + text.size() + 1));
    }
    EXPECT_FALSE(UndoesDeclaredEncoding(head + Strip(text) + tail, d[0]));
}

// A Western European message that lost its accents: the paragraph with the
// marks of à tells, and the one without follows where the recovery makes its
// words known; without any marks, its words tell.
TEST(Diagnose, RecoversAParagraphWithoutMarksOfAMessageThatLostItsAccents) {
    const ByteString text = Convert(
        "Si vous avez un problème, répondez à ce message avant la réunion.\n"
        "La réunion est déplacée à quinze heures, après le déjeuner.\n\n"
        "Cette option est activée pour tous les utilisateurs.\n",
        "WINDOWS-1252");
    const std::vector<Diagnosis> d = Diagnose(Strip(text));
    EXPECT_EQ(d[0].result, text);
    ASSERT_FALSE(d[0].steps.empty());
    EXPECT_EQ(d[0].steps.back().end, static_cast<Offset>(text.size()));

    // A mark a paragraph, and an attachment, whose letters are no text's:
    // the marks are as telling as without it.
    const ByteString apart = Convert(
        "Si vous avez un problème, répondez à ce message avant la réunion de demain matin.\n"
        "Nous verrons ensemble les résultats de la dernière étude.\n\n"
        "La réunion est déplacée à quinze heures, après le déjeuner du comité.\n"
        "Les documents préparés seront envoyés par courrier électronique.\n",
        "WINDOWS-1252");
    ByteString attachment = "\n--XYZ\nContent-Transfer-Encoding: base64\n\n";
    const char* const alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::uint32_t seed = 7;
    for (int line = 0; line < 20; ++line) {
        for (int i = 0; i < 76; ++i) {
            seed = seed * 1664525u + 1013904223u;
            attachment += alphabet[seed >> 26];
        }
        attachment += '\n';
    }
    attachment += "--XYZ--\n";
    const std::vector<Diagnosis> withAttachment = Diagnose(Strip(apart + attachment));
    EXPECT_EQ(withAttachment[0].result, apart + attachment);

    // No marks at all (ä is d, é i, á a): the words, which one accent each
    // would make words, tell.
    const ByteString unmarked = Convert(
        "From: Taro Yamada <taro@example.org>\n"
        "Subject: Re: Einstellungen\n\n"
        "Hanako wrote:\n"
        "> Die Farben werden beim Start gewählt und später geändert.\n"
        "> Die Liste enthält nur Namen, die nicht länger sind.\n\n"
        "    Le fichier est créé au démarrage, et la copie reste activée.\n"
        "    El parámetro indica el número de líneas.\n\n"
        "Vielen Dank für die schnelle Antwort.\n\n"
        "-- \nTaro Yamada <taro@example.org>\n",
        "WINDOWS-1252");
    EXPECT_EQ(Diagnose(Strip(unmarked))[0].result, unmarked);

    // A few accents a paragraph, too few for any to convince alone (each
    // gains 5 to 9 nats against a margin of 16): the message that lost them
    // all convinces.
    const ByteString spread = Convert(
        "From: Taro Yamada <taro@example.org>\n"
        "Subject: Re: Configuration\n\n"
        "Le fichier de configuration est lu au démarrage du service.\n"
        "Chaque ligne définit une option et sa valeur, séparées par un signe égal.\n\n"
        "Les lignes vides sont ignorées, ainsi que celles qui commencent par un dièse.\n"
        "Une option inconnue provoque un message d'erreur dans le journal.\n\n"
        "Après une modification, il faut relancer le service pour que la nouvelle valeur "
        "soit prise en compte.\n"
        "La commande de contrôle affiche l'état actuel.\n\n"
        "Les droits du fichier doivent être limités à l'administrateur.\n"
        "Sinon le service refuse de démarrer et l'indique clairement.\n\n"
        "-- \nTaro\n",
        "WINDOWS-1252");
    const Diagnosis together = Diagnose(Strip(spread))[0];
    EXPECT_EQ(together.result, spread);
    // As sure as the paragraphs are together, not as the least of them.
    EXPECT_GT(together.confidence, 0.5);
    // Paragraphs that each make a single word known.
    const ByteString single = Convert(
        "From: Taro Yamada <taro@example.org>\n"
        "Subject: Re: server\n\n"
        "Hanako wrote:\n"
        "> La prueba de carga terminó sin errores en la red interna\n"
        ">\n"
        ">> Die Werte »low« und »high« sind die einzigen zwei Stufen\n\n"
        "cada línea de la tabla corresponde a un usuario del sistema\n\n"
        "si la red no responde, el cliente espera y vuelve a intentarlo luego\n\n"
        "le serveur répond sur le port 8080 par défaut, sauf avis contraire\n"
        "El valor de conexión se guarda en el archivo de estado\n\n"
        "-- \nTaro Yamada <taro@example.org>\n",
        "WINDOWS-1252");
    EXPECT_EQ(Diagnose(Strip(single))[0].result, single);

    // Paragraphs that follow the recovery of the one that convinced: a
    // quotation whose changed words are mostly compounds and forms training
    // never showed (three of five made known), one whose only accents were a
    // pair of guillemets (";fertig+"), and one whose only word changed was
    // seen without its accent too, if far less often ("grafico").
    for (const char* other :
         {"Hanako wrote:\n"
          "> Die Dateiübertragung wurde nach der Zeitüberschreitung abgebrochen.\n"
          "> La página se generó automáticamente.\n",
          "Das Programm schreibt »fertig« in das Protokoll, sobald es endet.\n",
          "El gráfico muestra la carga de la red durante toda la semana pasada\n"}) {
        const ByteString mail = Convert(
            std::string("From: Taro Yamada <taro@example.org>\n"
                        "Subject: Re: Configuration\n\n") +
                other +
                "\nLe fichier de configuration est lu au démarrage du service, puis vérifié "
                "ligne par ligne.\n"
                "Chaque ligne définit une option et sa valeur, séparées par un signe égal.\n"
                "Les lignes vides sont ignorées, ainsi que celles qui commencent par un "
                "dièse.\n\n-- \nTaro\n",
            "WINDOWS-1252");
        EXPECT_EQ(Diagnose(Strip(mail))[0].result, mail) << other;
    }
}

// A short message that lost its accents: a sentence or two, whose few
// accents cost the text model about what their words gain. That every word
// the recovery changed became a word of its training tells; a short message
// written without accents, or in English, has none such and stays.
TEST(Diagnose, RecoversAShortMessageWhoseChangedWordsAllBecomeKnown) {
    const auto mail = [](const std::string& body) {
        return "From: Lin <lin@example.org>\nSubject: Re: question\n\n" + body + "-- \nLin\n";
    };
    for (const char* body :
         {"Bonjour,\n\nMerci pour la réponse rapide. Le problème est réglé depuis hier "
          "soir.\n\nBonne journée\n",
          "Hallo,\n\ndanke für die schnelle Antwort. Die Änderung läuft jetzt ohne "
          "Fehler.\n\nViele Grüße\n",
          "Hola,\n\ngracias por la respuesta. El código ya funciona después del "
          "cambio.\n\nSaludos\n",
          // Ü and ß are marks once stripped ("\\bersetzung", "gro_"), no letters.
          "Hallo,\n\ndie Übersetzung ist fertig, nur der Titel wird noch groß "
          "geschrieben.\n\nGruß\n",
          // "explosées" is no word of training, but ends as its words do
          "Les paquets affectés par la mise à jour sont listés ici.\nLes mines non "
          "explosées sont indiquées par un drapeau.\n\n",
          // compounds that training never showed, ending in words it did
          "Hallo,\n\ndie Zeitbeschränkung ist aufgehoben, die Dateiübertragung läuft "
          "wieder.\n\nGruß\n"}) {
        const ByteString text = Convert(mail(body), "WINDOWS-1252");
        const std::vector<Diagnosis> d = Diagnose(Strip(text));
        EXPECT_EQ(d[0].result, text) << body;
        // The words convinced, not the text model: the repair is shown as
        // surer than an alternative that leaves a paragraph out.
        for (std::size_t i = 1; i < d.size(); ++i) EXPECT_GE(d[0].confidence, d[i].confidence);
    }
    // The English twins of Spanish words ("presents" and "presentó") are
    // read as those, but a word repeated is one word made known.
    const std::string bounce =
        "From: Mail Delivery Subsystem <MAILER-DAEMON@mx.example.org>\n"
        "Subject: Returned mail: see transcript for details\n\n"
        "   ----- The following addresses had permanent fatal errors -----\n"
        "<hanako@example.net>\n"
        "    (reason: 552-5.7.0 This message was blocked because its content presents a "
        "potential)\n"
        "<taro@example.net>\n"
        "    (reason: 552-5.7.0 This message was blocked because its content presents a "
        "potential)\n\n"
        "   ----- Transcript of session follows -----\n"
        "<<< 552-5.7.0 This message was blocked because its content presents a potential\n"
        "<<< 552-5.7.0 security issue. Please review our message content guidelines.\n"
        "554 5.0.0 Service unavailable\n";
    for (const std::string& text :
         {mail("Hola,\n\ngracias por la respuesta. El codigo ya funciona despues del cambio, "
               "ademas esta todo listo.\n\nSaludos\n"),
          mail("Hi,\n\nthanks for the quick answer. The change works now and the build is "
               "green again.\n\nCheers\n"),
          bounce}) {
        EXPECT_TRUE(Diagnose(text)[0].steps.empty()) << text;
    }
}

// The prose of a text: what its words and oddness are judged on. A message
// of an archive opens with its "From " line and a block of header fields,
// whose tokens read oddly whatever happened to the body; so do data lines.
// A paragraph that opens like a field is prose all the same.
TEST(Signs, ProseLeavesOutAnArchivesHeaderBlocksAndData) {
    const std::string text =
        "From lin@example.org Mon Mar  1 10:30:00 1999\n"
        "Received: from mail.example.org\n"
        "\tby mx.example.net with ESMTP id 5yaGKbXJD2aSJd;\n"
        "DKIM-Signature: v=1; a=rsa-sha256;\n"
        "\tbh=V6+o9jl8zSOwW/rXL+iuItEnuj+hlrWB8gpj7ktsjs0=;\n"
        "Subject: question\n"
        "\n"
        "First line of the body.\n"
        "V6o9jl8zSOwWrXLiuItEnujhlrWB8gpj7ktsjs0V6o9jl8zSOwWrXLiuIt\n"
        "\n"
        "Second paragraph.\n"
        "\n"
        "Note: a paragraph may open like a header field\n"
        "and go on with text.\n";
    std::vector<std::string> prose;
    diagnose::ForEachProseLine(text, [&](std::string_view line) {
        prose.emplace_back(line);
        return true;
    });
    EXPECT_EQ(prose, (std::vector<std::string>{"First line of the body.\n", "Second paragraph.\n",
                                               "Note: a paragraph may open like a header field\n",
                                               "and go on with text.\n"}));
}

// A table of the upper half of a character set, stripped ("365 245 F5 u"):
// no text writes such rows, and the recovered characters, alone between
// tabs, read worse to the text model than the letters they were left as.
TEST(Diagnose, RecoversATableOfACharacterSetByItsCodes) {
    const ByteString text = Convert(
        "From: a@example.org\nSubject: table\n\n"
        "The upper half of the table:\n\n"
        "340\t224\tE0\tà\tLATIN SMALL LETTER A WITH GRAVE\n"
        "351\t233\tE9\té\tLATIN SMALL LETTER E WITH ACUTE\n"
        "365\t245\tF5\tõ\tLATIN SMALL LETTER O WITH TILDE\n"
        "247\t167\tA7\t§\tSECTION SIGN\n"
        "304\t196\tC4\tÄ\tLATIN CAPITAL LETTER A WITH DIAERESIS\n",
        "WINDOWS-1252");
    EXPECT_EQ(Diagnose(Strip(text))[0].result, text);
}

// A text the size of many messages is judged a paragraph at a time, each
// in its own script, whatever came before it.
TEST(Diagnose, RecoversEachParagraphOfALongTextInItsScript) {
    auto lf = [](ByteString s) {
        for (std::size_t p; (p = s.find("\r\n")) != ByteString::npos;) s.erase(p, 1);
        return s;
    };
    const ByteString ja = lf(kJapanese);
    const ByteString ru = Convert(
        "Сегодня вечером мы обсудим новый план работы на следующий месяц и распределим задачи.\n"
        "Пожалуйста, пришлите свои предложения заранее, чтобы мы успели их прочитать.\n"
        "Если у вас есть вопросы по бюджету, задайте их до пятницы, иначе будет поздно.\n",
        "KOI8-R");
    const ByteString intro = "Forwarded below, as it arrived:\n";
    const std::vector<ByteString> paragraphs = {Convert(ja, "EUC-JP"), ru, Convert(ja, "Shift_JIS"),
                                                intro + Convert(ja, "EUC-JP")};
    ByteString orig;
    while (orig.size() <= 40000) {
        for (const ByteString& p : paragraphs) orig += p + "\n";
    }
    const std::vector<Diagnosis> d = Diagnose(Strip(orig));
    ASSERT_FALSE(d.empty());
    EXPECT_EQ(d[0].result, orig);
}

TEST(Diagnose, RepairsOnlyTheDamagedRegion) {
    // LF line ends, headers, a clean paragraph, then a misread one.
    const ByteString head = "From: a@example.org\nSubject: Re: Grüße\n\n";
    const ByteString clean = "Danke für die Nachricht, hier meine Antwort.\n\n";
    ByteString german = kGerman;
    for (std::size_t p; (p = german.find("\r\n")) != ByteString::npos;) german.erase(p, 1);
    const ByteString damaged = head + clean + Misread(german, "windows-1252");
    const std::vector<Diagnosis> d = Diagnose(damaged);
    EXPECT_EQ(d[0].result, head + clean + german);
    ASSERT_EQ(d[0].steps.size(), 1u);
    EXPECT_EQ(d[0].steps[0].begin, static_cast<Offset>(head.size() + clean.size()));
    EXPECT_EQ(d[0].steps[0].end, static_cast<Offset>(damaged.size()));
    ASSERT_EQ(d[0].changed.size(), 1u);
    EXPECT_GE(d[0].changed[0].first, static_cast<Offset>(head.size() + clean.size()));
    EXPECT_EQ(d[0].encoding, "UTF-8");
    // The text as it stands is among the alternatives.
    bool bNone = false;
    for (const Diagnosis& alt : d) bNone = bNone || (alt.steps.empty() && alt.result == damaged);
    EXPECT_TRUE(bNone);
}

// A short text gives the model little to judge: what decides is whether its
// misread sequences are ones no text shows, and explain every non-ASCII
// character in it.
TEST(Diagnose, ShortTextsByTheirSigns) {
    struct Case {
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        // A capital and a symbol inside a word.
        {"Meet me in R\xC3\x84\xC2\xAB"
         "ga.\n",
         "Meet me in R\xC4\xAB"
         "ga.\n"},
        // "à" whose no-break space became the space before the next word.
        {"et voil\xC3\x83  tout\n", "et voil\xC3\xA0 tout\n"},
        // "à" inside a word, and a byte that a reader could not show.
        {"D\xC3\x83\xC2\xA0il\n", "D\xC3\xA0il\n"},
        // A dash read through Windows-1251.
        {"Step 2 \xD0\xB2\xD0\x82\xE2\x80\x9C send the form to the office\n",
         "Step 2 \xE2\x80\x93 send the form to the office\n"},
        // "â" before a symbol, wherever it stands.
        {"Aku rindu sekali pada kampung halaman dan keluargaku\xC3\xA2\xE2\x84\xA2\xC2\xAB~\n",
         "Aku rindu sekali pada kampung halaman dan keluargaku\xE2\x99\xAB~\n"},
        {"Po\xC3\x84\xEF\xBF\xBD"
         "et stran\n",
         "Po\xEF\xBF\xBD"
         "et stran\n"},
        // A symbol after a capital at a word's end, an apostrophe after one:
        // text writes both.
        {"ENFIN PARL\xC3\x89\xC2\xAE\n", nullptr},
        {"Hear CAF\xC3\x89\xE2\x80\x99s new album\n", nullptr},
        // A misread sign beside a character that is not misread.
        {"Hansen \xE2\x80\x93 Dr\xC3\x83\xC2\xA5"
         "ber\n",
         nullptr},
        // Accents typed as quotation marks.
        {"ele disse ``vamos pra l\xC3\xA1\xC2\xB4\xC2\xB4 agora\n", nullptr},
    };
    for (const Case& c : cases) {
        const std::vector<Diagnosis> d = Diagnose(c.in);
        EXPECT_EQ(d[0].result, c.out ? c.out : c.in) << c.in;
    }
}

TEST(UnmisreadUtf8Runs, JoinsSurrogatePairsAndKeepsLostBytesLost) {
    const diagnose::MisreadTable* latin1 = diagnose::FindMisreadTable("iso-8859-1");
    const diagnose::MisreadTable* cp1252 = diagnose::FindMisreadTable("windows-1252");
    ByteString question = Misread(
        "\xE2\x80\x9C"
        "bb\xE2\x80\x9D",
        "windows-1252");
    question.replace(question.size() - 2, 2, "?");  // the C1 control a lossy reader dropped
    struct Case {
        const char* name;
        const diagnose::MisreadTable* table;
        ByteString in;
        const char* out;  // nullptr: nothing undone
    };
    const Case cases[] = {
        // U+1F60D as CESU-8: two surrogates of three bytes each.
        {"cesu-8", latin1, Misread("hi \xED\xA0\xBD\xED\xB8\x8D!", "ISO-8859-1"),
         "hi \xF0\x9F\x98\x8D!"},
        {"lossy ?", cp1252, question,
         "\xE2\x80\x9C"
         "bb\xEF\xBF\xBD"},
        // After a lone lead a "?" is a question.
        {"capital before ?", cp1252, "VOC\xC3\x8A?", nullptr},
    };
    for (const Case& c : cases) {
        const auto got = diagnose::UnmisreadUtf8Runs(c.in, *c.table, nullptr);
        if (!c.out) {
            EXPECT_FALSE(got.has_value()) << c.name;
        } else {
            ASSERT_TRUE(got.has_value()) << c.name;
            EXPECT_EQ(*got, c.out) << c.name;
        }
    }
}

// A part the message declares quoted-printable is that encoding on purpose;
// the same escapes with no such declaration are damage.
TEST(Diagnose, KnowsAPartDeclaredQuotedPrintable) {
    const ByteString body =
        "Gr=C3=BC=C3=9Fe aus M=C3=BCnchen, das Wetter ist sch=C3=B6n und die "
        "Stra=C3=9Fen sind frei.\n";
    const ByteString declared =
        "From: a@example.org\nMIME-Version: 1.0\nContent-Type: text/plain; charset=utf-8\n"
        "Content-Transfer-Encoding: quoted-printable\n\n" +
        body;
    const ByteString undeclared = "From: a@example.org\nSubject: Hallo\n\n" + body;
    for (const ByteString* text : {&declared, &undeclared}) {
        const Diagnosis d = Diagnose(*text, 1).front();
        ASSERT_FALSE(d.steps.empty()) << *text;
        EXPECT_EQ(d.steps.front().name, "qp-decode");
        EXPECT_EQ(UndoesDeclaredEncoding(*text, d), text == &declared) << *text;
    }
}

TEST(QpDecode, FollowsTheTransferEncoding) {
    struct Case {
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        {"caf=E9 =c3=a9", "caf\xE9 \xC3\xA9"},
        {"soft=\r\nbreak", "softbreak"},
        {"soft=\nbreak", "softbreak"},
        {"blanks=  \r\nafter", "blanksafter"},
        {"a=b, =G1, =4 and =", "a=b, =G1, =4 and ="},
        {"==41", "=A"},
    };
    for (const Case& c : cases) EXPECT_EQ(diagnose::QpDecode(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace skarvel
