/*
 * A dialog that asks for a file name made only of ASCII letters, digits, "_" and "-", and accepts
 * it only when it is non-empty and nothing of that name plus the extension is already in the
 * folder. A validator and a maximum length on the line edit refuse bad keys as they are typed. The
 * event filter records each key's text so that explainRefusal, run on inputRejected, can name the
 * refused key or state the length limit; any edit that is taken clears that hint. OK runs
 * attemptAccept, which reports failures through m_warn: a message box unless setWarningHandler
 * replaced it.
 */
#include "app/newfiledialog.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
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
    // The pattern also matches the empty string, so an empty name can be typed and is only refused
    // in attemptAccept. For the length limit, an extension "scene" leaves 255 - 1 - 5 = 249
    // characters. std::max keeps the limit at 1 or more when the extension alone is 253 bytes or
    // longer.
    m_nameEdit->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[A-Za-z0-9_-]*")), m_nameEdit));
    // The name is ASCII, so its characters are its bytes; the dot and the extension count too.
    m_nameEdit->setMaxLength(std::max(1, maxFileNameBytes - 1 - int(extension.toUtf8().size())));

    auto *nameRow = new QHBoxLayout;
    nameRow->addWidget(new QLabel(QStringLiteral("File name:"), this));
    nameRow->addWidget(m_nameEdit);
    nameRow->addWidget(new QLabel(QStringLiteral(".") + extension, this));

    m_hint = new QLabel(this);
    m_hint->setObjectName(QStringLiteral("nameHint"));
    m_hint->setWordWrap(true);
    // The filter sees each key press before the line edit handles it, so m_typed already holds the
    // refused key's text when inputRejected fires.
    m_nameEdit->installEventFilter(this);
    connect(m_nameEdit, &QLineEdit::inputRejected, this, &NewFileDialog::explainRefusal);
    // textEdited fires only for user edits that were taken, so a hint stays until the next
    // accepted key; setText from code does not clear it.
    connect(m_nameEdit, &QLineEdit::textEdited, m_hint, &QLabel::clear);

    auto *okButton = new QPushButton(QStringLiteral("OK"), this);
    auto *cancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    // As the default button, OK is what Enter in the name field triggers, so Enter goes through
    // attemptAccept's checks.
    okButton->setDefault(true);
    connect(okButton, &QPushButton::clicked, this, &NewFileDialog::attemptAccept);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    auto *buttonRow = new QHBoxLayout;
    buttonRow->addStretch();
    buttonRow->addWidget(okButton);
    buttonRow->addWidget(cancelButton);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(nameRow);
    layout->addWidget(m_hint);
    layout->addLayout(buttonRow);

    resize(400, 150);
    // This comes after resize so that rect() has the final size; with no primary screen the window
    // keeps its default position.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());

    // The default handler shows a warning box parented to this dialog; setWarningHandler replaces
    // it.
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
    // For example, name "level_2" with extension "scene" gives "level_2.scene".
    return name() + QLatin1Char('.') + m_extension;
}

void NewFileDialog::setWarningHandler(std::function<void(const QString &)> handler)
{
    m_warn = std::move(handler);
}

void NewFileDialog::showEvent(QShowEvent *event)
{
    // The base handler runs first, then focus and selection are set on the name.
    QDialog::showEvent(event);
    // Typing replaces the suggested name.
    m_nameEdit->setFocus();
    m_nameEdit->selectAll();
}

QString NewFileDialog::hint() const
{
    return m_hint->text();
}

bool NewFileDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_nameEdit && event->type() == QEvent::KeyPress)
        m_typed = static_cast<QKeyEvent *>(event)->text();
    return QDialog::eventFilter(watched, event);
}

void NewFileDialog::explainRefusal()
{
    // The length is checked first, so a key refused at the limit is reported as the limit even if
    // it is also a disallowed character.
    if (m_nameEdit->text().size() >= m_nameEdit->maxLength()) {
        m_hint->setText(QStringLiteral("A name can have at most %1 characters here.")
                            .arg(m_nameEdit->maxLength()));
        return;
    }
    // A space is named in words because it would be hard to see between quotes.
    const QString shown = m_typed == QStringLiteral(" ") ? QStringLiteral("A space")
                          : m_typed.isEmpty()            ? QStringLiteral("That character")
                                                         : QStringLiteral("\"%1\"").arg(m_typed);
    m_hint->setText(QStringLiteral("%1 cannot be used: a name holds only letters A-Z, digits, "
                                   "\"_\" and \"-\".")
                        .arg(shown));
}

void NewFileDialog::attemptAccept()
{
    // Empty names pass the validator, so this is where they are refused.
    if (name().isEmpty()) {
        m_warn(QStringLiteral("File name cannot be empty."));
        return;
    }
    // A dangling link is not "existing" to QFileInfo::exists, yet the name is taken.
    const QFileInfo target(QDir(m_folder).filePath(fileName()));
    // The path is the folder joined with the full file name. accept() runs only when neither check
    // finds an entry.
    if (target.exists() || target.isSymLink()) {
        m_warn(QStringLiteral("File already exists."));
        return;
    }
    accept();
}
