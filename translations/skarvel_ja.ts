<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja_JP">
<context>
    <name>Analysis</name>
    <message>
        <source>Analysis report on selection:</source>
        <translation>選択範囲の分析結果:</translation>
    </message>
    <message>
        <source>Analysis report on document:</source>
        <translation>文書の分析結果:</translation>
    </message>
    <message>
        <source>number of characters: %1</source>
        <translation>文字数: %1</translation>
    </message>
    <message>
        <source>High bit found.</source>
        <translation>最上位ビットが立ったバイトがあります。</translation>
    </message>
    <message>
        <source>High bit may have been stripped.</source>
        <translation>最上位ビットが落とされている可能性があります。</translation>
    </message>
    <message>
        <source>Damaged JIS found.</source>
        <translation>壊れた JIS が見つかりました。</translation>
    </message>
    <message>
        <source>Can be repaired using Repair - JIS</source>
        <translation>修復 - JIS で修復できます</translation>
    </message>
    <message>
        <source>Escape character found.</source>
        <translation>エスケープ文字が見つかりました。</translation>
    </message>
    <message>
        <source>Some characters have been converted to hex.</source>
        <translation>16 進に変換された文字があります。</translation>
    </message>
    <message>
        <source>Can be repaired using Repair - Hex to char</source>
        <translation>修復 - 16 進から文字へ で修復できます</translation>
    </message>
</context>
<context>
    <name>ByteTextView</name>
    <message>
        <source>The text would be longer than %1 bytes; nothing was changed.</source>
        <translation>テキストが %1 バイトを超えるため、何も変更しませんでした。</translation>
    </message>
    <message>
        <source>&quot;%1&quot; cannot be written in %2; nothing was inserted.</source>
        <translation>「%1」は %2 で表せないため、何も挿入しませんでした。</translation>
    </message>
    <message>
        <source>This text cannot be changed.</source>
        <translation>このテキストは変更できません。</translation>
    </message>
    <message>
        <source>There is nothing to undo.</source>
        <translation>元に戻す操作はありません。</translation>
    </message>
    <message>
        <source>&amp;Undo</source>
        <translation>元に戻す(&amp;U)</translation>
    </message>
    <message>
        <source>Cu&amp;t</source>
        <translation>切り取り(&amp;T)</translation>
    </message>
    <message>
        <source>&amp;Copy</source>
        <translation>コピー(&amp;C)</translation>
    </message>
    <message>
        <source>&amp;Paste</source>
        <translation>貼り付け(&amp;P)</translation>
    </message>
    <message>
        <source>&amp;Delete</source>
        <translation>削除(&amp;D)</translation>
    </message>
    <message>
        <source>Select &amp;All</source>
        <translation>すべて選択(&amp;A)</translation>
    </message>
</context>
<context>
    <name>CAutoRepairDlg</name>
    <message>
        <source>Auto Repair</source>
        <translation>自動修復</translation>
    </message>
    <message>
        <source>Damage found, the most likely explanation first:</source>
        <translation>見つかった損傷 (可能性の高い順):</translation>
    </message>
    <message>
        <source>No damage found: the text is left as it is.</source>
        <translation>損傷は見つかりませんでした。テキストはそのままです。</translation>
    </message>
    <message>
        <source>Steps</source>
        <translation>手順</translation>
    </message>
    <message>
        <source>Lines</source>
        <translation>行数</translation>
    </message>
    <message>
        <source>Confidence</source>
        <translation>確信度</translation>
    </message>
    <message>
        <source>%1 (bytes %2)</source>
        <translation>%1 (バイト %2)</translation>
    </message>
    <message>
        <source>%1-%2</source>
        <translation>%1-%2</translation>
    </message>
    <message>
        <source>, then </source>
        <translation>、続いて </translation>
    </message>
    <message>
        <source>%1%</source>
        <translation>%1%</translation>
    </message>
    <message>
        <source>Result, shown as %1 (changed bytes marked):</source>
        <translation>結果 (%1 で表示、変わるバイトに印):</translation>
    </message>
    <message>
        <source>&amp;Apply</source>
        <translation>適用(&amp;A)</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>キャンセル</translation>
    </message>
</context>
<context>
    <name>CZubView</name>
    <message>
        <source>The result would be longer than %1 bytes; nothing was changed.</source>
        <translation>結果が %1 バイトを超えるため、何も変更しませんでした。</translation>
    </message>
    <message>
        <source>The font &quot;%1&quot; cannot be used; the previous font is kept.</source>
        <translation>フォント「%1」は使用できないため、元のフォントのままにしました。</translation>
    </message>
    <message>
        <source>Recover Stripped Text</source>
        <translation>最上位ビットの復元</translation>
    </message>
    <message>
        <source>The text was in this encoding:</source>
        <translation>元のテキストのエンコーディング:</translation>
    </message>
</context>
<context>
    <name>Commands</name>
    <message>
        <source>&amp;New	Ctrl+N</source>
        <translation>新規作成(&amp;N)	Ctrl+N</translation>
    </message>
    <message>
        <source>Create a new document</source>
        <translation>新しい文書を作成します</translation>
    </message>
    <message>
        <source>&amp;Open...	Ctrl+O</source>
        <translation>開く(&amp;O)...	Ctrl+O</translation>
    </message>
    <message>
        <source>Open an existing document</source>
        <translation>既存の文書を開きます</translation>
    </message>
    <message>
        <source>&amp;Close</source>
        <translation>閉じる(&amp;C)</translation>
    </message>
    <message>
        <source>Close the active document</source>
        <translation>作業中の文書を閉じます</translation>
    </message>
    <message>
        <source>&amp;Save	Ctrl+S</source>
        <translation>上書き保存(&amp;S)	Ctrl+S</translation>
    </message>
    <message>
        <source>Save the active document</source>
        <translation>作業中の文書を保存します</translation>
    </message>
    <message>
        <source>Save &amp;As...</source>
        <translation>名前を付けて保存(&amp;A)...</translation>
    </message>
    <message>
        <source>Save the active document with a new name</source>
        <translation>作業中の文書に新しい名前を付けて保存します</translation>
    </message>
    <message>
        <source>&amp;Print...	Ctrl+P</source>
        <translation>印刷(&amp;P)...	Ctrl+P</translation>
    </message>
    <message>
        <source>Print the active document</source>
        <translation>作業中の文書を印刷します</translation>
    </message>
    <message>
        <source>Print Pre&amp;view</source>
        <translation>印刷プレビュー(&amp;V)</translation>
    </message>
    <message>
        <source>Display full pages</source>
        <translation>ページ全体を表示します</translation>
    </message>
    <message>
        <source>P&amp;rint Setup...</source>
        <translation>プリンターの設定(&amp;R)...</translation>
    </message>
    <message>
        <source>Change the printer and printing options</source>
        <translation>プリンターと印刷オプションを変更します</translation>
    </message>
    <message>
        <source>Open this document</source>
        <translation>この文書を開きます</translation>
    </message>
    <message>
        <source>E&amp;xit</source>
        <translation>終了(&amp;X)</translation>
    </message>
    <message>
        <source>Quit the application; prompts to save documents</source>
        <translation>アプリケーションを終了します。文書を保存するかどうかを確認します</translation>
    </message>
    <message>
        <source>Cu&amp;t	Ctrl+X</source>
        <translation>切り取り(&amp;T)	Ctrl+X</translation>
    </message>
    <message>
        <source>Cut the selection and put it on the Clipboard</source>
        <translation>選択範囲を切り取ってクリップボードに置きます</translation>
    </message>
    <message>
        <source>&amp;Copy	Ctrl+C</source>
        <translation>コピー(&amp;C)	Ctrl+C</translation>
    </message>
    <message>
        <source>Copy the selection and put it on the Clipboard</source>
        <translation>選択範囲をコピーしてクリップボードに置きます</translation>
    </message>
    <message>
        <source>&amp;Paste	Ctrl+V</source>
        <translation>貼り付け(&amp;P)	Ctrl+V</translation>
    </message>
    <message>
        <source>Insert Clipboard contents</source>
        <translation>クリップボードの内容を挿入します</translation>
    </message>
    <message>
        <source>&amp;Select All	Ctrl+A</source>
        <translation>すべて選択(&amp;S)	Ctrl+A</translation>
    </message>
    <message>
        <source>Select the entire document</source>
        <translation>文書全体を選択します</translation>
    </message>
    <message>
        <source>R&amp;eselect	Ctrl+R</source>
        <translation>再選択(&amp;E)	Ctrl+R</translation>
    </message>
    <message>
        <source>Reselect selection for accurate display of multibyte fonts during selection </source>
        <translation>選択中のマルチバイト文字を正しく表示するため、選択範囲を選択し直します</translation>
    </message>
    <message>
        <source>&amp;Find...</source>
        <translation>検索(&amp;F)...</translation>
    </message>
    <message>
        <source>Find the specified text</source>
        <translation>指定した文字列を検索します</translation>
    </message>
    <message>
        <source>&amp;Replace...</source>
        <translation>置換(&amp;R)...</translation>
    </message>
    <message>
        <source>Replace specific text with different text</source>
        <translation>指定した文字列を別の文字列に置き換えます</translation>
    </message>
    <message>
        <source>Undo the last edit (not repair) action</source>
        <translation>直前の編集（修復を除く）を元に戻します</translation>
    </message>
    <message>
        <source>&amp;Toolbar</source>
        <translation>ツール バー(&amp;T)</translation>
    </message>
    <message>
        <source>Show or hide the toolbar</source>
        <translation>ツール バーの表示/非表示を切り替えます</translation>
    </message>
    <message>
        <source>&amp;Status Bar</source>
        <translation>ステータス バー(&amp;S)</translation>
    </message>
    <message>
        <source>Show or hide the status bar</source>
        <translation>ステータス バーの表示/非表示を切り替えます</translation>
    </message>
    <message>
        <source>&amp;Hold selection</source>
        <translation>選択範囲を保持(&amp;H)</translation>
    </message>
    <message>
        <source>Keep selected text highlighted after operation on selected text</source>
        <translation>選択範囲に操作を行った後も、選択範囲を強調表示したままにします</translation>
    </message>
    <message>
        <source>Set &amp;Font...</source>
        <translation>フォントの設定(&amp;F)...</translation>
    </message>
    <message>
        <source>Choose the font for display and printing</source>
        <translation>表示と印刷に使うフォントを選びます</translation>
    </message>
    <message>
        <source>&amp;Horizontal</source>
        <translation>水平(&amp;H)</translation>
    </message>
    <message>
        <source>Show or remove the horizontal scrollbar</source>
        <translation>水平スクロール バーの表示/非表示を切り替えます</translation>
    </message>
    <message>
        <source>&amp;Vertical</source>
        <translation>垂直(&amp;V)</translation>
    </message>
    <message>
        <source>Show or remove the vertical scrollbar</source>
        <translation>垂直スクロール バーの表示/非表示を切り替えます</translation>
    </message>
    <message>
        <source>&amp;Latin-1</source>
        <translation>&amp;Latin-1</translation>
    </message>
    <message>
        <source>Show and type the text as Latin-1; the bytes stay as they are</source>
        <translation>テキストを Latin-1 として表示・入力します。バイトは変わりません</translation>
    </message>
    <message>
        <source>&amp;Shift_JIS</source>
        <translation>&amp;Shift_JIS</translation>
    </message>
    <message>
        <source>Show and type the text as Shift_JIS; the bytes stay as they are</source>
        <translation>テキストを Shift_JIS として表示・入力します。バイトは変わりません</translation>
    </message>
    <message>
        <source>&amp;EUC-JP</source>
        <translation>&amp;EUC-JP</translation>
    </message>
    <message>
        <source>Show and type the text as EUC-JP; the bytes stay as they are</source>
        <translation>テキストを EUC-JP として表示・入力します。バイトは変わりません</translation>
    </message>
    <message>
        <source>&amp;ISO-2022-JP</source>
        <translation>&amp;ISO-2022-JP</translation>
    </message>
    <message>
        <source>Show and type the text as ISO-2022-JP (JIS); the bytes stay as they are</source>
        <translation>テキストを ISO-2022-JP (JIS) として表示・入力します。バイトは変わりません</translation>
    </message>
    <message>
        <source>&amp;UTF-8</source>
        <translation>&amp;UTF-8</translation>
    </message>
    <message>
        <source>Show and type the text as UTF-8; the bytes stay as they are</source>
        <translation>テキストを UTF-8 として表示・入力します。バイトは変わりません</translation>
    </message>
    <message>
        <source>&amp;Analysis...</source>
        <translation>分析(&amp;A)...</translation>
    </message>
    <message>
        <source>Analyse the document or selection for possible types of damage</source>
        <translation>文書または選択範囲を分析し、考えられる破損の種類を調べます</translation>
    </message>
    <message>
        <source>&amp;General...</source>
        <translation>汎用(&amp;G)...</translation>
    </message>
    <message>
        <source>General repair tool for one, two and three byte encoding schemes</source>
        <translation>1 バイト、2 バイト、3 バイトの符号化方式に使える汎用修復ツールです</translation>
    </message>
    <message>
        <source>&amp;Hex to char</source>
        <translation>16 進から文字へ(&amp;H)</translation>
    </message>
    <message>
        <source>Repair characters converted to hex format</source>
        <translation>16 進形式に変換された文字を修復します</translation>
    </message>
    <message>
        <source>&amp;JIS</source>
        <translation>&amp;JIS</translation>
    </message>
    <message>
        <source>Repair JIS encoded text</source>
        <translation>JIS で符号化されたテキストを修復します</translation>
    </message>
    <message>
        <source>&amp;S-JIS...</source>
        <translation>&amp;S-JIS...</translation>
    </message>
    <message>
        <source>Repair S-JIS encoded text</source>
        <translation>S-JIS で符号化されたテキストを修復します</translation>
    </message>
    <message>
        <source>&amp;EUC...</source>
        <translation>&amp;EUC...</translation>
    </message>
    <message>
        <source>Repair EUC encoded text</source>
        <translation>EUC で符号化されたテキストを修復します</translation>
    </message>
    <message>
        <source>Recover stripped &amp;EUC</source>
        <translation>最上位ビットが落ちた EUC を復元(&amp;E)</translation>
    </message>
    <message>
        <source>Recover EUC-JP text whose high bits were stripped</source>
        <translation>最上位ビットが落とされた EUC-JP テキストを復元します</translation>
    </message>
    <message>
        <source>Recover stripped &amp;Shift-JIS</source>
        <translation>最上位ビットが落ちた Shift-JIS を復元(&amp;S)</translation>
    </message>
    <message>
        <source>Recover Shift-JIS text whose high bits were stripped</source>
        <translation>最上位ビットが落とされた Shift-JIS テキストを復元します</translation>
    </message>
    <message>
        <source>&amp;Set</source>
        <translation>セット(&amp;S)</translation>
    </message>
    <message>
        <source>Set the high bit of every character in selection</source>
        <translation>選択範囲のすべての文字の最上位ビットを立てます</translation>
    </message>
    <message>
        <source>&amp;Clear</source>
        <translation>クリア(&amp;C)</translation>
    </message>
    <message>
        <source>Clear the high bit of every character in selection</source>
        <translation>選択範囲のすべての文字の最上位ビットを落とします</translation>
    </message>
    <message>
        <source>&amp;Toggle</source>
        <translation>反転(&amp;T)</translation>
    </message>
    <message>
        <source>Toggle the high bit of every character in selection</source>
        <translation>選択範囲のすべての文字の最上位ビットを反転します</translation>
    </message>
    <message>
        <source>&amp;Escape</source>
        <translation>エスケープ(&amp;E)</translation>
    </message>
    <message>
        <source>Insert an escape character</source>
        <translation>エスケープ文字を挿入します</translation>
    </message>
    <message>
        <source>ROT13</source>
        <translation>ROT13</translation>
    </message>
    <message>
        <source>Encode/decode ROT13</source>
        <translation>ROT13 で符号化/復号します</translation>
    </message>
    <message>
        <source>&amp;New Window</source>
        <translation>新しいウィンドウを開く(&amp;N)</translation>
    </message>
    <message>
        <source>Open another window for the active document</source>
        <translation>作業中の文書を別のウィンドウでも開きます</translation>
    </message>
    <message>
        <source>&amp;Cascade</source>
        <translation>重ねて表示(&amp;C)</translation>
    </message>
    <message>
        <source>Arrange windows so they overlap</source>
        <translation>ウィンドウを重ねて並べます</translation>
    </message>
    <message>
        <source>&amp;Tile</source>
        <translation>並べて表示(&amp;T)</translation>
    </message>
    <message>
        <source>Arrange windows as non-overlapping tiles</source>
        <translation>ウィンドウを重ならないように並べます</translation>
    </message>
    <message>
        <source>&amp;Arrange Icons</source>
        <translation>アイコンの整列(&amp;A)</translation>
    </message>
    <message>
        <source>Arrange icons at the bottom of the window</source>
        <translation>アイコンをウィンドウの下端に整列します</translation>
    </message>
    <message>
        <source>Close the active window</source>
        <translation>作業中のウィンドウを閉じます</translation>
    </message>
    <message>
        <source>Switch to the next window pane</source>
        <translation>次のウィンドウ枠に切り替えます</translation>
    </message>
    <message>
        <source>Switch back to the previous window pane</source>
        <translation>前のウィンドウ枠に戻ります</translation>
    </message>
    <message>
        <source>&amp;Contents</source>
        <translation>目次(&amp;C)</translation>
    </message>
    <message>
        <source>List Help topics</source>
        <translation>ヘルプのトピックを一覧表示します</translation>
    </message>
    <message>
        <source>&amp;Using Help</source>
        <translation>ヘルプの使い方(&amp;U)</translation>
    </message>
    <message>
        <source>Display instructions about how to use help</source>
        <translation>ヘルプの使い方を表示します</translation>
    </message>
    <message>
        <source>&amp;About...</source>
        <translation>バージョン情報(&amp;A)...</translation>
    </message>
    <message>
        <source>Display program information, version number and copyright</source>
        <translation>プログラムの情報、バージョン番号、著作権を表示します</translation>
    </message>
    <message>
        <source>Display help for current task or command</source>
        <translation>現在の作業またはコマンドのヘルプを表示します</translation>
    </message>
    <message>
        <source>&amp;File</source>
        <translation>ファイル(&amp;F)</translation>
    </message>
    <message>
        <source>&amp;View</source>
        <translation>表示(&amp;V)</translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation>ヘルプ(&amp;H)</translation>
    </message>
    <message>
        <source>&amp;Edit</source>
        <translation>編集(&amp;E)</translation>
    </message>
    <message>
        <source>&amp;Options</source>
        <translation>オプション(&amp;O)</translation>
    </message>
    <message>
        <source>Scrollbars</source>
        <translation>スクロール バー</translation>
    </message>
    <message>
        <source>Display &amp;Encoding</source>
        <translation>表示エンコーディング(&amp;E)</translation>
    </message>
    <message>
        <source>&amp;Repair</source>
        <translation>修復(&amp;R)</translation>
    </message>
    <message>
        <source>&amp;High bit</source>
        <translation>最上位ビット(&amp;H)</translation>
    </message>
    <message>
        <source>&amp;Insert</source>
        <translation>挿入(&amp;I)</translation>
    </message>
    <message>
        <source>&amp;Encryption</source>
        <translation>暗号化(&amp;E)</translation>
    </message>
    <message>
        <source>&amp;Window</source>
        <translation>ウィンドウ(&amp;W)</translation>
    </message>
    <message>
        <source>For Help, press F1</source>
        <translation>ヘルプを表示するには F1 キーを押してください</translation>
    </message>
    <message>
        <source>Recent File</source>
        <translation>最近使ったファイル</translation>
    </message>
    <message>
        <source>Byte %1</source>
        <translation>オフセット %1</translation>
    </message>
    <message>
        <source>Bytes %1-%2 (%3)</source>
        <translation>%1-%2 (%3 バイト)</translation>
    </message>
    <message>
        <source>Display encoding of the active window</source>
        <translation>作業中のウィンドウの表示エンコーディング</translation>
    </message>
    <message>
        <source>&amp;Auto</source>
        <translation>自動(&amp;A)</translation>
    </message>
    <message>
        <source>Show the text in the encoding detected for it, again after every repair</source>
        <translation>テキストに合うエンコーディングを検出して表示します。修復のたびに検出し直します</translation>
    </message>
    <message>
        <source>EUC-&amp;KR</source>
        <translation>EUC-&amp;KR</translation>
    </message>
    <message>
        <source>Show and type the text as EUC-KR; the bytes stay as they are</source>
        <translation>テキストを EUC-KR として表示・入力します。バイトは変わりません</translation>
    </message>
    <message>
        <source>&amp;GB2312</source>
        <translation>&amp;GB2312</translation>
    </message>
    <message>
        <source>Show and type the text as GB2312; the bytes stay as they are</source>
        <translation>テキストを GB2312 として表示・入力します。バイトは変わりません</translation>
    </message>
    <message>
        <source>&amp;Big5</source>
        <translation>&amp;Big5</translation>
    </message>
    <message>
        <source>Show and type the text as Big5; the bytes stay as they are</source>
        <translation>テキストを Big5 として表示・入力します。バイトは変わりません</translation>
    </message>
    <message>
        <source>K&amp;OI8-R</source>
        <translation>K&amp;OI8-R</translation>
    </message>
    <message>
        <source>Show and type the text as KOI8-R; the bytes stay as they are</source>
        <translation>テキストを KOI8-R として表示・入力します。バイトは変わりません</translation>
    </message>
    <message>
        <source>&amp;Windows-1252</source>
        <translation>&amp;Windows-1252</translation>
    </message>
    <message>
        <source>Show and type the text as Windows-1252; the bytes stay as they are</source>
        <translation>テキストを Windows-1252 として表示・入力します。バイトは変わりません</translation>
    </message>
    <message>
        <source>Recover stri&amp;pped...</source>
        <translation>最上位ビットが落ちたテキストを復元(&amp;P)...</translation>
    </message>
    <message>
        <source>Recover text whose high bits were stripped, in an encoding you choose</source>
        <translation>最上位ビットが落とされたテキストを、選んだエンコーディングで復元します</translation>
    </message>
    <message>
        <source>&amp;Auto repair...</source>
        <translation>自動修復(&amp;A)...</translation>
    </message>
    <message>
        <source>Find the damage the text suffered and undo it, with a preview; Undo takes it back</source>
        <translation>テキストが受けた損傷を見つけて元に戻します (プレビュー付き)。元に戻す (Ctrl+Z) で取り消せます</translation>
    </message>
</context>
<context>
    <name>FindReplaceDlg</name>
    <message>
        <source>Find</source>
        <translation>検索</translation>
    </message>
    <message>
        <source>Replace</source>
        <translation>置換</translation>
    </message>
    <message>
        <source>Fi&amp;nd what:</source>
        <translation>検索する文字列(&amp;N):</translation>
    </message>
    <message>
        <source>Re&amp;place with:</source>
        <translation>置換後の文字列(&amp;P):</translation>
    </message>
    <message>
        <source>Match &amp;whole word only</source>
        <translation>単語単位で探す(&amp;W)</translation>
    </message>
    <message>
        <source>Match &amp;case</source>
        <translation>大文字と小文字を区別する(&amp;C)</translation>
    </message>
    <message>
        <source>Direction</source>
        <translation>検索する方向</translation>
    </message>
    <message>
        <source>&amp;Up</source>
        <translation>上へ(&amp;U)</translation>
    </message>
    <message>
        <source>&amp;Down</source>
        <translation>下へ(&amp;D)</translation>
    </message>
    <message>
        <source>&amp;Find Next</source>
        <translation>次を検索(&amp;F)</translation>
    </message>
    <message>
        <source>&amp;Replace</source>
        <translation>置換して次に(&amp;R)</translation>
    </message>
    <message>
        <source>Replace &amp;All</source>
        <translation>すべて置換(&amp;A)</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>キャンセル</translation>
    </message>
    <message>
        <source>Cannot find &quot;%1&quot;.</source>
        <translation>「%1」が見つかりません。</translation>
    </message>
    <message>
        <source>Passed the end of the text; found from the start.</source>
        <translation>テキストの末尾に達したため、先頭から検索しました。</translation>
    </message>
    <message>
        <source>Passed the start of the text; found from the end.</source>
        <translation>テキストの先頭に達したため、末尾から検索しました。</translation>
    </message>
    <message>
        <source>&quot;%1&quot; cannot be written in %2, so this text cannot hold it.</source>
        <translation>「%1」は %2 で表せないため、このテキストには含められません。</translation>
    </message>
</context>
<context>
    <name>Messages</name>
    <message>
        <source>Zub Windows Application</source>
        <translation>Zub Windows Application</translation>
    </message>
    <message>
        <source>File Open</source>
        <translation>ファイルを開く</translation>
    </message>
    <message>
        <source>File Save As</source>
        <translation>名前を付けて保存</translation>
    </message>
    <message>
        <source>All Files (*.*)</source>
        <translation>すべてのファイル (*.*)</translation>
    </message>
    <message>
        <source>Untitled</source>
        <translation>無題</translation>
    </message>
    <message>
        <source>Save Changes to %1?</source>
        <translation>%1 への変更を保存しますか?</translation>
    </message>
    <message>
        <source>The file is too large to open.</source>
        <translation>ファイルが大きすぎるため開けません。</translation>
    </message>
    <message>
        <source>%1
Cannot find this file.
Please verify that the correct path and file name are given.</source>
        <translation>%1
このファイルが見つかりません。
パスとファイル名が正しいかどうか確認してください。</translation>
    </message>
    <message>
        <source>Unable to read from %1, it is opened by someone else.</source>
        <translation>%1 を読み込めません。ほかのユーザーが開いています。</translation>
    </message>
    <message>
        <source>Unable to write to %1, it is read-only or opened by someone else.</source>
        <translation>%1 に書き込めません。読み取り専用か、ほかのユーザーが開いています。</translation>
    </message>
    <message>
        <source>Destination disk drive is full.</source>
        <translation>保存先のディスクがいっぱいです。</translation>
    </message>
    <message>
        <source>An unexpected error occurred while reading %1.</source>
        <translation>%1 の読み込み中に予期しないエラーが発生しました。</translation>
    </message>
    <message>
        <source>An unexpected error occurred while writing %1.</source>
        <translation>%1 の書き込み中に予期しないエラーが発生しました。</translation>
    </message>
    <message>
        <source>Unexpected file format.</source>
        <translation>予期しないファイル形式です。</translation>
    </message>
    <message>
        <source>Failed to open document.</source>
        <translation>文書を開けませんでした。</translation>
    </message>
    <message>
        <source>Invalid filename.</source>
        <translation>ファイル名が正しくありません。</translation>
    </message>
    <message>
        <source>Failed to save document.</source>
        <translation>文書を保存できませんでした。</translation>
    </message>
    <message>
        <source>Printing</source>
        <translation>印刷中</translation>
    </message>
    <message>
        <source>on the</source>
        <translation>プリンター:</translation>
    </message>
    <message>
        <source>Page %1</source>
        <translation>%1 ページ</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>キャンセル</translation>
    </message>
    <message>
        <source>The document could not be printed.</source>
        <translation>文書を印刷できませんでした。</translation>
    </message>
    <message>
        <source>&amp;Print...</source>
        <translation>印刷(&amp;P)...</translation>
    </message>
    <message>
        <source>&amp;Next Page</source>
        <translation>次ページ(&amp;N)</translation>
    </message>
    <message>
        <source>Pre&amp;v Page</source>
        <translation>前ページ(&amp;V)</translation>
    </message>
    <message>
        <source>&amp;One Page</source>
        <translation>1 ページ(&amp;O)</translation>
    </message>
    <message>
        <source>&amp;Two Page</source>
        <translation>2 ページ(&amp;T)</translation>
    </message>
    <message>
        <source>Zoom &amp;In</source>
        <translation>拡大(&amp;I)</translation>
    </message>
    <message>
        <source>Zoom &amp;Out</source>
        <translation>縮小(&amp;O)</translation>
    </message>
    <message>
        <source>&amp;Close</source>
        <translation>閉じる(&amp;C)</translation>
    </message>
</context>
<context>
    <name>Tools</name>
    <message>
        <source>General repair tool</source>
        <translation>汎用修復ツール</translation>
    </message>
</context>
<context>
    <name>skarvel::CAboutDlg</name>
    <message>
        <source>About</source>
        <translation>バージョン情報</translation>
    </message>
    <message>
        <source>E-mail text repair editor</source>
        <translation>電子メール テキスト修復エディター</translation>
    </message>
    <message>
        <source>Hex escapes, JIS text that lost its escapes, stripped high bits in Shift-JIS and EUC-JP, ROT13. Every byte stays as it was read.</source>
        <translation>16 進エスケープ、エスケープを失った JIS テキスト、Shift-JIS と EUC-JP の落ちた最上位ビット、ROT13 を修復します。読み込んだバイトはすべてそのまま保たれます。</translation>
    </message>
    <message>
        <source>No warranty of any kind.</source>
        <translation>いかなる保証もありません。</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>skarvel::CAnalysisDlg</name>
    <message>
        <source>Analysis</source>
        <translation>分析</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>skarvel::CMainFrame</name>
    <message>
        <source>Toolbar</source>
        <translation>ツール バー</translation>
    </message>
    <message>
        <source>Activate this window</source>
        <translation>このウィンドウをアクティブにします</translation>
    </message>
</context>
<context>
    <name>skarvel::HelpWindow</name>
    <message>
        <source>Skarvel Help</source>
        <translation>Skarvel ヘルプ</translation>
    </message>
    <message>
        <source>&amp;Contents</source>
        <translation>目次(&amp;C)</translation>
    </message>
    <message>
        <source>&amp;Back</source>
        <translation>戻る(&amp;B)</translation>
    </message>
    <message>
        <source>&amp;Forward</source>
        <translation>進む(&amp;F)</translation>
    </message>
</context>
</TS>
