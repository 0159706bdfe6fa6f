#pragma once

#include "inspector/baselineedit.h"
#include "inspector/propertyedit.h"
#include "scene/randomquantity.h"

#include <QPointer>

class SceneObject;

// Number field of one bound (the minimum or the maximum) of a randomised quantity's range.
// Like the other number fields it writes once, when the edit is finished, as one undo step; a
// minimum above the maximum (or a maximum below the minimum) is refused with the reason beside
// the field, and nothing is written.
class RangeBoundEdit final : public BaseLineEdit
{
    Q_OBJECT

public:
    enum Bound
    {
        Min,
        Max
    };

    RangeBoundEdit(SceneObject *object, RandomQuantity quantity, Bound bound,
                   QWidget *parent = nullptr);

    // Shows the bound the object holds now (empty while the quantity is not randomised).
    void refresh();

protected:
    void focusOutEvent(QFocusEvent *event) override;
    void revertEdit() override;

private:
    void finishEdit();

    QPointer<SceneObject> m_object;
    RandomQuantity m_quantity;
    Bound m_bound;
    PropertyEdit m_edit;
};
