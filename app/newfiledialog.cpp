#include "app/newfiledialog.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>

NewFileDialog::NewFileDialog(QWidget *parent, const QString &initialName, const QString &title,
                             const QString &extension, const QString &folder)
    : QDialog(parent)
    , m_extension(extension)
    , m_folder(folder)
{
    setWindowTitle(title);

    m_nameEdit = new QLineEdit(initialName, this);
    m_nameEdit->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[A-Za-z0-9_-]*")), m_nameEdit));
    // The name is ASCII, so its characters are its bytes; the dot and the extension count too.
    m_nameEdit->setMaxLength(std::max(1, maxFileNameBytes - 1 - int(extension.toUtf8().size())));

    auto *nameRow = new QHBoxLayout;
    nameRow->addWidget(new QLabel(QStringLiteral("File name:"), this));
    nameRow->addWidget(m_nameEdit);
    nameRow->addWidget(new QLabel(QStringLiteral(".") + extension, this));

    auto *okButton = new QPushButton(QStringLiteral("OK"), this);
    auto *cancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    okButton->setDefault(true);
    connect(okButton, &QPushButton::clicked, this, &NewFileDialog::attemptAccept);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    auto *buttonRow = new QHBoxLayout;
    buttonRow->addStretch();
    buttonRow->addWidget(okButton);
    buttonRow->addWidget(cancelButton);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(nameRow);
    layout->addLayout(buttonRow);

    resize(400, 150);
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());

    m_warn = [this](const QString &text) {
        QMessageBox::warning(this, QStringLiteral("Error"), text, QMessageBox::Ok);
    };
}

QString NewFileDialog::name() const
{
    return m_nameEdit->text();
}

QString NewFileDialog::fileName() const
{
    return name() + QLatin1Char('.') + m_extension;
}

void NewFileDialog::setWarningHandler(std::function<void(const QString &)> handler)
{
    m_warn = std::move(handler);
}

void NewFileDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Typing replaces the suggested name.
    m_nameEdit->setFocus();
    m_nameEdit->selectAll();
}

void NewFileDialog::attemptAccept()
{
    if (name().isEmpty()) {
        m_warn(QStringLiteral("File name cannot be empty."));
        return;
    }
    // A dangling link is not "existing" to QFileInfo::exists, yet the name is taken.
    const QFileInfo target(QDir(m_folder).filePath(fileName()));
    if (target.exists() || target.isSymLink()) {
        m_warn(QStringLiteral("File already exists."));
        return;
    }
    accept();
}
