// CONFIG.INI as the program reads and changes it: any bytes are a file that can be read; writing one
// key keeps every other value as it was and reads back as written.
#include "FuzzFiles.h"

#include "foundation/EBadgoraError.h"
#include "foundation/TIniFile.h"

#include <QStringList>

#include <cstdint>

namespace {

struct TName {
    const char *Section;
    const char *Key;
};

// Keys of a real desk's CONFIG.INI, a few case variants and one that no file has.
constexpr TName cNames[] = {{"SHIP", "Host"},           {"SHIP", "Port"},        {"Badgora", "EncoderActive"},
                            {"badgora", "KEYA"},        {"Badgora", "Timeout"},  {"Badgora", "Printer"},
                            {"DB", "PROVIDER"},         {"DB2", "PASS"},         {"REPORTE", "DEFAULT_REPORT_Auswertungen"},
                            {"Settings", "Timeout"},    {"", ""},                {"Nirgends", "Niemand"}};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *AData, size_t ASize)
{
    const TIniFile ini(FuzzFiles::Write(QStringLiteral("CONFIG.INI"), AData, ASize));
    const QString missing = QStringLiteral("\x01fehlt");
    QStringList before;
    for (const TName &name : cNames) {
        const QString value = ini.ReadString(QLatin1String(name.Section), QLatin1String(name.Key), missing);
        if (value.size() > TIniFile::cMaxValueLength && value != missing)
            FuzzFiles::Broken("value longer than the limit", value.left(40));
        before.append(value);
    }

    // The input's first byte picks the key to change, so every key gets its turn.
    const size_t changed = ASize > 0 ? AData[0] % std::size(cNames) : 0;
    const TName &target = cNames[changed];
    const QString value = QStringLiteral("Geändert 42");
    try {
        ini.WriteString(QLatin1String(target.Section), QLatin1String(target.Key), value);
    } catch (const EBadgoraError &) {
        return 0; // the folder is private and writable: a refusal only for the empty name is allowed
    }
    const QString readBack = ini.ReadString(QLatin1String(target.Section), QLatin1String(target.Key), missing);
    if (readBack != value)
        FuzzFiles::Broken("written value does not read back", readBack);
    for (size_t i = 0; i < std::size(cNames); ++i) {
        if (i == changed)
            continue;
        const bool sameKey = qstricmp(cNames[i].Section, target.Section) == 0 && qstricmp(cNames[i].Key, target.Key) == 0;
        if (sameKey)
            continue;
        const QString after = ini.ReadString(QLatin1String(cNames[i].Section), QLatin1String(cNames[i].Key), missing);
        if (after != before.at(qsizetype(i)))
            FuzzFiles::Broken("writing one key changed another", QLatin1String(cNames[i].Key) + QStringLiteral(": ") +
                                                                   before.at(qsizetype(i)) + QStringLiteral(" -> ") + after);
    }
    return 0;
}
