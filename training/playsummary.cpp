/*
 * Collects each episode's return, length and reward-component sums and reports their mean and
 * spread. of pairs each played episode with the record reader's episode of the same index. add
 * appends one value to every list, so all the lists keep the same length. text formats the result
 * and lists the components only when more than one name is given.
 */
#include "training/playsummary.h"

#include "training/trainingrecordreader.h"

#include <cmath>

PlaySummary::PlaySummary(const QStringList &componentNames)
    : m_names(componentNames)
    , m_components(componentNames.size())
{}

PlaySummary PlaySummary::of(const TrainingRecordReader &records, const QStringList &componentNames,
                            const QList<std::pair<double, qint64>> &played)
{
    PlaySummary summary(componentNames);
    for (int e = 0; e < played.size(); ++e) {
        QList<double> components;
        // Episodes the records do not hold get an empty component list, which add pads with zeros.
        if (e < records.episodeCount()) {
            const float *sums = records.episodeReturns(e);
            // Sums beyond the number of names are dropped by add, and missing ones become 0
            // through value(k).
            for (int k = 0; k < records.rewardCount(); ++k)
                components.append(double(sums[k]));
        }
        summary.add(played[e].first, played[e].second, components);
    }
    return summary;
}

void PlaySummary::add(double episodeReturn, qint64 length, const QList<double> &components)
{
    m_returns.append(episodeReturn);
    m_lengths.append(length);
    for (qsizetype k = 0; k < m_components.size(); ++k)
        m_components[k].append(components.value(k));
}

PlaySummary::Spread PlaySummary::spreadOf(const QList<double> &values)
{
    Spread result;
    // No episodes give a default-constructed Spread.
    if (values.isEmpty())
        return result;
    for (double value : values)
        result.mean += value;
    result.mean /= double(values.size());
    double squares = 0;
    for (double value : values)
        squares += (value - result.mean) * (value - result.mean);
    // Over the episodes played, as stable-baselines3's evaluations report it.
    result.spread = std::sqrt(squares / double(values.size()));
    return result;
}

PlaySummary::Spread PlaySummary::returns() const
{
    return spreadOf(m_returns);
}

PlaySummary::Spread PlaySummary::lengths() const
{
    QList<double> lengths;
    for (qint64 length : m_lengths)
        lengths.append(double(length));
    return spreadOf(lengths);
}

PlaySummary::Spread PlaySummary::component(int k) const
{
    // An index out of range yields an empty list, and so a default Spread.
    return spreadOf(m_components.value(k));
}

QString PlaySummary::text() const
{
    const Spread r = returns();
    const Spread l = lengths();
    QString text = QStringLiteral("return %1 ± %2, length %3 ± %4 over %5 episode%6")
                       .arg(QString::number(r.mean, 'f', 2), QString::number(r.spread, 'f', 2),
                            QString::number(l.mean, 'f', 1), QString::number(l.spread, 'f', 1))
                       .arg(episodes())
                       .arg(episodes() == 1 ? QString() : QStringLiteral("s"));
    // With one name or none, no per-component lines are added.
    if (m_names.size() > 1) {
        for (int k = 0; k < m_names.size(); ++k) {
            const Spread c = component(k);
            text += QStringLiteral("\n  %1: %2 ± %3")
                        .arg(m_names[k], QString::number(c.mean, 'f', 2),
                             QString::number(c.spread, 'f', 2));
        }
    }
    return text;
}
