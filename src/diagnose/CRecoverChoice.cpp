#include "diagnose/CRecoverChoice.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QInputDialog>
#include <string_view>

#include "diagnose/AutoRepairMessages.h"
#include "diagnose/Diagnose.h"

namespace skarvel {

namespace {

std::optional<StrippedEncoding> ByName(std::string_view name) {
    for (const StrippedEncodingInfo& info : StrippedEncodings())
        if (name == info.name) return info.id;
    return std::nullopt;
}

}  // namespace

StrippedEncoding SuggestStrippedEncoding(const ByteString& text, DisplayCodec shown) {
    // Automatic repair tries every encoding against the same models; its
    // step names the one it would recover ("recover euc-kr").
    constexpr std::string_view kRecover = "recover ";
    const std::vector<Diagnosis> found = Diagnose(text, 1);
    for (const RepairStep& step : found.front().steps) {
        if (step.name.starts_with(kRecover))
            if (auto found = ByName(std::string_view(step.name).substr(kRecover.size())))
                return *found;
    }
    for (const StrippedEncodingInfo& info : StrippedEncodings())
        if (DisplayCodecForIcuName(info.icuName) == shown) return info.id;
    return StrippedEncodings().front().id;
}

QStringList StrippedEncodingChoices(StrippedEncoding first) {
    QStringList names{QString::fromLatin1(InfoOf(first).name)};
    for (const StrippedEncodingInfo& info : StrippedEncodings())
        if (info.id != first) names << QString::fromLatin1(info.name);
    return names;
}

std::optional<StrippedEncoding> ChooseStrippedEncoding(QWidget* parent, StrippedEncoding first) {
    QInputDialog dlg(parent);
    dlg.setObjectName(QStringLiteral("recoverEncoding"));
    dlg.setWindowTitle(AutoRepairMessages::RecoverCaption());
    dlg.setLabelText(AutoRepairMessages::RecoverLabel());
    dlg.setComboBoxItems(StrippedEncodingChoices(first));
    dlg.setComboBoxEditable(false);
    // Wide enough that a window manager's title bar shows the whole caption,
    // not a narrow dialog's few letters of it.
    if (auto* combo = dlg.findChild<QComboBox*>())
        combo->setMinimumWidth(dlg.fontMetrics().horizontalAdvance(dlg.windowTitle()) * 2);
    if (dlg.exec() != QDialog::Accepted) return std::nullopt;
    return ByName(dlg.textValue().toStdString());
}

}  // namespace skarvel
