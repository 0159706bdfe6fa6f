#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <utility>

class TrainingRecordReader;

// The evaluation of played episodes: each episode's return and length and the return of each
// reward component, and their mean with its spread (the standard deviation over the episodes).
class PlaySummary
{
public:
    struct Spread
    {
        double mean = 0;
        double spread = 0;
    };

    explicit PlaySummary(const QStringList &componentNames = {});

    // The episodes played, each (return, length) as the player reported it, with each reward
    // component's return taken from the run's records as far as they have been read.
    static PlaySummary of(const TrainingRecordReader &records, const QStringList &componentNames,
                          const QList<std::pair<double, qint64>> &played);

    // An episode; components holds one value per component name (missing ones count as 0).
    void add(double episodeReturn, qint64 length, const QList<double> &components = {});

    int episodes() const { return int(m_returns.size()); }
    double episodeReturn(int e) const { return m_returns.value(e); }
    qint64 episodeLength(int e) const { return m_lengths.value(e); }
    Spread returns() const;
    Spread lengths() const;
    Spread component(int k) const;
    const QStringList &componentNames() const { return m_names; }

    // "return 12.50 ± 0.50, length 250.0 ± 3.0 over 4 episodes", then a line per component
    // when there are several.
    QString text() const;

private:
    static Spread spreadOf(const QList<double> &values);

    QStringList m_names;
    QList<double> m_returns;
    QList<qint64> m_lengths;
    QList<QList<double>> m_components; // per component, per episode
};
