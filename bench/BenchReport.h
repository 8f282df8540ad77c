#pragma once

// What every benchmark prints for scripts/bench.sh: one line per figure,
//   BENCH<TAB>figure<TAB>measured<TAB>target<TAB>ratio<TAB>ok|MISS
// with the measured value and the target as text with their units ("12.3 ms", "1.42x"), and the ratio
// measured / target as a number (below 1 meets an upper-bound target). Figures without a target print
// "-" for target and ratio and "ok". Everything else a benchmark prints is commentary for people.

#include <QString>
#include <QTextStream>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

#include <QElapsedTimer>

namespace bench {

inline QTextStream &Out()
{
    static QTextStream stream(stdout);
    return stream;
}

// A figure with an upper bound: measured and target in the same unit.
inline void Figure(const QString &AName, double AMeasured, double ATarget, const QString &AUnit)
{
    const double ratio = ATarget > 0 ? AMeasured / ATarget : 0;
    Out() << "BENCH\t" << AName << '\t' << QString::number(AMeasured, 'g', 4) << ' ' << AUnit << '\t'
          << QString::number(ATarget, 'g', 4) << ' ' << AUnit << '\t' << QString::number(ratio, 'f', 2) << '\t'
          << (AMeasured <= ATarget ? "ok" : "MISS") << Qt::endl;
}

// A figure reported for information, without a target.
inline void Info(const QString &AName, double AMeasured, const QString &AUnit)
{
    Out() << "BENCH\t" << AName << '\t' << QString::number(AMeasured, 'g', 4) << ' ' << AUnit << "\t-\t-\tok"
          << Qt::endl;
}

// The median of the values; 0 without any.
inline double Median(std::vector<double> AValues)
{
    if (AValues.empty())
        return 0;
    std::nth_element(AValues.begin(), AValues.begin() + AValues.size() / 2, AValues.end());
    return AValues[AValues.size() / 2];
}

// Median of ARuns timed calls in milliseconds.
inline double MedianMs(int ARuns, const std::function<void()> &AStep)
{
    std::vector<double> times;
    times.reserve(std::size_t(ARuns));
    for (int i = 0; i < ARuns; ++i) {
        QElapsedTimer timer;
        timer.start();
        AStep();
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    return Median(std::move(times));
}

} // namespace bench
