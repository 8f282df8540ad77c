// Badgora_CLI.exe: a virtual card printer with encoder that stands in for the encoder tool
// Badgora runs, for tests, the demo and development without a printer.
#include "TEncoderSim.h"

#include <QCoreApplication>
#include <QDir>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // The same program folder rule as Badgora's, so that both meet in the same Data folder.
    QString home = qEnvironmentVariable("BADGORA_HOME");
    if (home.isEmpty())
        home = QCoreApplication::applicationDirPath();
    home = QDir(home).absolutePath();
    QString state = qEnvironmentVariable("BADGORA_ENCODER_SIM_STATE");
    if (state.isEmpty())
        state = QDir(home).filePath(QStringLiteral("Data/encoder-sim"));
    TEncoderSim sim(home, QDir(state).absolutePath());
    return sim.Run(app.arguments().mid(1));
}
