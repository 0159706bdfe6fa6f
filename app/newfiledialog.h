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

    // Refusals are shown through this; a message box by default.
    void setWarningHandler(std::function<void(const QString &)> handler);

protected:
    void showEvent(QShowEvent *event) override;

private slots:
    void attemptAccept();

private:
    QLineEdit *m_nameEdit;
    QString m_extension;
    QString m_folder;
    std::function<void(const QString &)> m_warn;
};
