/*
 * Each function returns one user-visible text, translated at the moment it is called, so the
 * result follows whatever translator is installed then. All but the last two are looked up under
 * the "CAutoRepairDlg" context. The last two, the caption and label of the prompt that asks for a
 * stripped text's encoding, are looked up under "CZubView", so their translations live there.
 */
#pragma once
// The texts of the auto repair dialog and the choice of a stripped encoding,
// in one place.

#include <QCoreApplication>
#include <QString>

namespace skarvel::AutoRepairMessages {

inline QString Caption() { return QCoreApplication::translate("CAutoRepairDlg", "Auto Repair"); }
inline QString Found() {
    return QCoreApplication::translate("CAutoRepairDlg",
                                       "Damage found, the most likely explanation first:");
}
inline QString NoDamage() {
    return QCoreApplication::translate("CAutoRepairDlg",
                                       "No damage found: the text is left as it is.");
}
inline QString StepsHeader() { return QCoreApplication::translate("CAutoRepairDlg", "Steps"); }
inline QString LinesHeader() { return QCoreApplication::translate("CAutoRepairDlg", "Lines"); }
inline QString ConfidenceHeader() {
    return QCoreApplication::translate("CAutoRepairDlg", "Confidence");
}
// One undo step: its name and the input bytes it covered ("0-28, 42-137").
inline QString Step(const QString& name, const QString& ranges) {
    // The two-argument arg fills %1 and %2 in one pass, so a '%' inside the step name is not taken
    // for a placeholder.
    return QCoreApplication::translate("CAutoRepairDlg", "%1 (bytes %2)").arg(name, ranges);
}
inline QString Range(qint64 begin, qint64 end) {
    // Range(0, 28) gives "0-28", the form Step expects for its ranges.
    return QCoreApplication::translate("CAutoRepairDlg", "%1-%2").arg(begin).arg(end);
}
// Separates the groups of steps in the list's Steps column, in the order the steps run.
inline QString Then() { return QCoreApplication::translate("CAutoRepairDlg", ", then "); }
inline QString Confidence(int percent) {
    // Confidence(87) gives "87%". The caller rounds, so percent arrives whole.
    return QCoreApplication::translate("CAutoRepairDlg", "%1%").arg(percent);
}
inline QString Preview(const QString& encoding) {
    return QCoreApplication::translate("CAutoRepairDlg",
                                       "Result, shown as %1 (changed bytes marked):")
        .arg(encoding);
}
// The '&' marks the button's keyboard mnemonic, so Alt+A applies.
inline QString Apply() { return QCoreApplication::translate("CAutoRepairDlg", "&Apply"); }
inline QString Cancel() { return QCoreApplication::translate("CAutoRepairDlg", "Cancel"); }

inline QString RecoverCaption() {
    return QCoreApplication::translate("CZubView", "Recover Stripped Text");
}
inline QString RecoverLabel() {
    return QCoreApplication::translate("CZubView", "The text was in this encoding:");
}

}  // namespace skarvel::AutoRepairMessages
