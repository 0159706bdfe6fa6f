#pragma once

#include "inspector/baselineedit.h"
#include "inspector/propertyedit.h"

#include <QByteArray>
#include <QPointer>

class QGraphicsScene;

// Name field of a scene object. Only identifiers can be typed; an empty name, one that another
// object of the same scene already has, or one the script reserves is not written: it stays in
// the field with the reason beside it, until corrected or Esc.
class InfoNameEdit final : public BaseLineEdit
{
    Q_OBJECT

public:
    InfoNameEdit(QObject *object, const char *property, QWidget *parent = nullptr);

protected:
    void focusOutEvent(QFocusEvent *event) override;
    void revertEdit() override;

private:
    void finishEdit();
    QString refusalOf(const QString &name) const;
    bool isTakenName(const QString &name) const;

    QPointer<QObject> m_object;
    QByteArray m_property;
    PropertyEdit m_edit;
    QPointer<QGraphicsScene> m_scene;
};
