#pragma once

#include <QList>
#include <QStringList>
#include <QWidget>

class QGridLayout;
class QLabel;
class QSlider;

// One slider per action value, with its name, bounds and keys. Each value runs over the action
// space's bounds with zero in the middle of the slider; the label shows what it means in the
// scene's units. Keys are given out in pairs (arrows first, then W/A/S/D and further letters):
// a key held pushes its value to a bound, released gives it back to its slider.
class TryActionPanel final : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kSteps = 1000;

    explicit TryActionPanel(QWidget *parent = nullptr);

    // sceneBounds[i] gives the meaning of a scene value from -1 to 1; script values have none.
    void setActions(const QStringList &names, const QList<double> &low, const QList<double> &high,
                    const QList<QPair<double, double>> &sceneBounds);
    int count() const { return int(m_low.size()); }
    // The actions the sliders and held keys give.
    QList<double> values() const;
    // The (lower, upper) key of value i; 0 when it has none.
    QPair<int, int> keysOf(int i) const;
    QSlider *slider(int i) const { return m_sliders.value(i); }

    // True when the key is one of the panel's.
    bool press(int key);
    bool release(int key);
    // Every held key let go: the window lost the keyboard.
    void releaseAll();

private:
    double sliderValue(int i) const;
    double valueOf(int i) const;
    void updateLabel(int i);

    QGridLayout *m_grid;
    QList<QSlider *> m_sliders;
    QList<QLabel *> m_labels;
    QList<double> m_low;
    QList<double> m_high;
    QList<QPair<double, double>> m_sceneBounds;
    // -1, 0 or 1 per value: pushed to the lower bound, free, pushed to the upper one.
    QList<int> m_held;
};
