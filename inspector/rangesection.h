#pragma once

#include "inspector/infosection.h"
#include "scene/randomquantity.h"

#include <QPointer>

class SceneObject;

// The "Randomisation" section of an object's panel: for each quantity the object can randomise,
// a toggle, the range's minimum and maximum and whether the drawn value is observed. Turning a
// quantity on starts its range at the value the object holds; every change is an undo step.
class RangeSection final : public InfoSection
{
    Q_OBJECT

public:
    explicit RangeSection(SceneObject *object, QWidget *parent = nullptr);

private:
    QWidget *makeRow(RandomQuantity quantity);
    void setRandomised(RandomQuantity quantity, bool on);
    void setObserved(RandomQuantity quantity, bool on);
    void refreshTitle();

    QPointer<SceneObject> m_object;
    QString m_title;
};
