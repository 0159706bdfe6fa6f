#pragma once

#include <QDialog>
#include <QString>

#include <functional>

class QLabel;
class QLineEdit;

// Asks for the name of a new scene or script file to be created in a given folder. The name is
// limited to letters, digits, "_" and "-", must not be empty and must not name an existing file.
class NewFileDialog final : public QDialog
{
    Q_OBJECT

public:
    // Linux refuses file names longer than this many bytes.
    static constexpr int maxFileNameBytes = 255;

    NewFileDialog(QWidget *parent, const QString &initialName, const QString &title,
                  const QString &extension, const QString &folder);

    // The name as typed, without the extension.
    QString name() const;
    // The name with "." and the extension.
    QString fileName() const;
    QLineEdit *nameEdit() const { return m_nameEdit; }
    // Why the last key typed into the name was refused; empty once a key is taken.
    QString hint() const;

    // Refusals are shown through this; a message box by default.
    void setWarningHandler(std::function<void(const QString &)> handler);

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private slots:
    void attemptAccept();

private:
    void explainRefusal();

    QLineEdit *m_nameEdit;
    QLabel *m_hint;
    QString m_typed; // the text of the last key pressed in the name
    QString m_extension;
    QString m_folder;
    std::function<void(const QString &)> m_warn;
};
