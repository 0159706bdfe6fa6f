#pragma once

#include "inspector/baselineedit.h"
#include "inspector/propertyedit.h"

#include <QByteArray>
#include <QPointer>

class QGraphicsScene;

// Name field of a scene object. Only identifiers are accepted, and a name that another object
// of the same scene already has is put back to the name from before the edit.
class InfoNameEdit final : public BaseLineEdit
{
    Q_OBJECT

public:
    InfoNameEdit(QObject *object, const char *property, QWidget *parent = nullptr);

protected:
    void focusOutEvent(QFocusEvent *event) override;

private:
    void write();
    bool isTakenName(const QString &name) const;

    QPointer<QObject> m_object;
    QByteArray m_property;
    PropertyEdit m_edit;
    QPointer<QGraphicsScene> m_scene;
};
