#pragma once

#include <QString>
#include <QStringList>

// How the virtual printer misbehaves for one command.
enum class TSimFault { None, Hang, Fail, NoId, BadType, EmptyHopper, Crash, Damaged, Empty };

// The fault entries of the environment variable BADGORA_ENCODER_SIM_FAULT and of the file "fault"
// in the state folder. An entry is "MODE", "MODE:COMMAND", either followed by "once"; entries are
// lines of the file, or separated by ";" in the variable.
class TSimFaults {
public:
    // The fault for ACommand: the variable's entries first, then the file's; the first entry that
    // names a mode making sense for the command wins. A "once" entry of the file is removed from it.
    // Entries that cannot be read are skipped and described in AWarnings.
    static TSimFault Take(const QString &AStateFolder, const QString &ACommand, QStringList &AWarnings);
    // Removes the fault file (a fresh virtual printer).
    static void Clear(const QString &AStateFolder);

private:
    static TSimFault Match(const QString &AEntry, const QString &ACommand, bool &AOnce, QStringList &AWarnings);
};
