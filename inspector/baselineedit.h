#pragma once

#include <QLineEdit>
#include <QPointer>
#include <QString>

class QLabel;

// Line edit of the inspector rows: leaving it is the only way to commit, so Return and Enter
// only drop the focus, Esc brings back the value from before the edit and drops the focus too,
// and focusing it selects the whole text for quick overtyping. A value the object refuses is
// kept in the field with the reason beside it, until the field takes a value or Esc.
class BaseLineEdit : public QLineEdit
{
    Q_OBJECT

public:
    explicit BaseLineEdit(QWidget *parent = nullptr);

    // The text the editor held when it last received focus.
    QString focusText() const { return m_focusText; }
    // Why the last finished value was refused, or an empty string.
    QString refusal() const { return m_refusal; }

signals:
    void focusIn();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;

    // Shows the object's value again, as Esc does; by default the text from the focus-in.
    virtual void revertEdit();
    // Shows reason beside the field, or takes it away when it is empty.
    void setRefusal(const QString &reason);

    QString m_focusText;

private:
    QString m_refusal;
    QPointer<QLabel> m_message;
};
