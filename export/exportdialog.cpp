/*
 * A modal dialog collects the root folder, file name and class name of a package export. The two
 * name edits carry validators that limit what can be typed, and every change to the file name
 * rewrites the class name through classNameFor(). OK runs attemptAccept(), which checks the fields
 * in a fixed order and shows the first failure as a warning while the dialog stays open. Only when
 * every check passes is the dialog accepted. The two static helpers derive suggested names without
 * touching any dialog.
 */
#include "export/exportdialog.h"

#include "export/codegen.h"

#include <QDir>
#include <QFileDialog>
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

namespace {

QLineEdit *validatedEdit(const QString &text, const QString &pattern, QWidget *parent)
{
    auto *edit = new QLineEdit(text, parent);
    // The validator is parented to the edit, so it is deleted with it.
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression(pattern), edit));
    edit->setMaxLength(255);
    return edit;
}

} // namespace

ExportDialog::ExportDialog(QWidget *parent, const QString &rootDir, const QString &fileName,
                           const QString &className, const QString &browseDir)
    : QDialog(parent)
    , m_browseDir(browseDir)
{
    setWindowTitle(QStringLiteral("Export as Gym Environment"));

    rootDirEdit = new QLineEdit(rootDir, this);
    rootDirEdit->setObjectName(QStringLiteral("rootDirEdit"));
    auto *browseButton = new QPushButton(QStringLiteral("Browse..."), this);
    connect(browseButton, &QPushButton::clicked, this, &ExportDialog::chooseRootDir);
    auto *rootRow = new QHBoxLayout;
    rootRow->addWidget(new QLabel(QStringLiteral("Root directory:"), this));
    rootRow->addWidget(rootDirEdit);
    rootRow->addWidget(browseButton);

    // The pattern lets through hyphens, an empty name and a leading digit; attemptAccept() checks
    // the name again with isPythonName() before accepting.
    fileNameEdit = validatedEdit(fileName, QStringLiteral("[A-Za-z0-9_-]*"), this);
    fileNameEdit->setObjectName(QStringLiteral("fileNameEdit"));
    fileNameEdit->setFocus();
    auto *fileRow = new QHBoxLayout;
    fileRow->addWidget(new QLabel(QStringLiteral("File name:"), this));
    fileRow->addWidget(fileNameEdit);

    // The class pattern demands a leading letter, but an empty text is still accepted while
    // typing; attemptAccept() refuses it.
    classNameEdit = validatedEdit(className, QStringLiteral("[A-Za-z][A-Za-z0-9_]*"), this);
    classNameEdit->setObjectName(QStringLiteral("classNameEdit"));
    auto *classRow = new QHBoxLayout;
    classRow->addWidget(new QLabel(QStringLiteral("Class name:"), this));
    classRow->addWidget(classNameEdit);
    // Connected after both edits exist, so the initial texts stay as given.
    connect(fileNameEdit, &QLineEdit::textChanged, this, &ExportDialog::updateClassText);

    auto *okButton = new QPushButton(QStringLiteral("OK"), this);
    auto *cancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    connect(okButton, &QPushButton::clicked, this, &ExportDialog::attemptAccept);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    auto *buttonRow = new QHBoxLayout;
    buttonRow->addStretch();
    buttonRow->addWidget(okButton);
    buttonRow->addWidget(cancelButton);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(rootRow);
    layout->addLayout(fileRow);
    layout->addLayout(classRow);
    layout->addLayout(buttonRow);

    // Centred on the primary screen; when there is none, the dialog keeps its default position.
    resize(400, 200);
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());
}

QString ExportDialog::rootDir() const
{
    return rootDirEdit->text();
}

QString ExportDialog::fileName() const
{
    return fileNameEdit->text();
}

QString ExportDialog::className() const
{
    return classNameEdit->text();
}

// Trace: "my_cart-pole 2" splits into "my", "cart", "pole", "2" and joins to "MyCartPole2Env". For
// "3d_box" the join is "3dBox"; the leading digit is dropped and the rest capitalised, giving
// "DBoxEnv".
QString ExportDialog::classNameFor(const QString &fileName)
{
    static const QRegularExpression separators(QStringLiteral("[^A-Za-z0-9]"));
    QString name;
    // SkipEmptyParts keeps every part non-empty, so part[0] exists; only each part's first
    // character changes, so "myEnv" stays "MyEnv".
    for (QString part : fileName.split(separators, Qt::SkipEmptyParts)) {
        part[0] = part[0].toUpper();
        name += part;
    }
    // A class name starts with a letter.
    while (!name.isEmpty() && !name[0].isLetter())
        name.remove(0, 1);
    if (name.isEmpty())
        return name;
    name[0] = name[0].toUpper();
    // The suffix test is case-sensitive: "cartenv" becomes "CartenvEnv".
    return name.endsWith(QLatin1String("Env")) ? name : name + QStringLiteral("Env");
}

// completeBaseName keeps everything before the last dot: "my scene.v2.json" gives "my scene.v2",
// then "my_scene_v2"; "2d-cart.json" gives "env_2d_cart".
QString ExportDialog::moduleNameFor(const QString &scenePath)
{
    static const QRegularExpression others(QStringLiteral("[^A-Za-z0-9_]+"));
    QString name = QFileInfo(scenePath).completeBaseName().replace(others, QStringLiteral("_"));
    // A base name made only of characters a name cannot hold collapses to one underscore, and
    // falls back to "env" like an empty one.
    if (name.isEmpty() || name == QLatin1String("_"))
        return QStringLiteral("env");
    if (name[0].isDigit())
        name.prepend(QStringLiteral("env_"));
    // A keyword keeps its look and becomes a name.
    return isPythonName(name) ? name : name + QStringLiteral("_");
}

void ExportDialog::updateClassText(const QString &text)
{
    // Replaces whatever class name was typed by hand.
    classNameEdit->setText(classNameFor(text));
}

void ExportDialog::chooseRootDir()
{
    // The chooser is parented to the dialog's parent and starts in m_browseDir.
    const QString dir =
        QFileDialog::getExistingDirectory(parentWidget(), QStringLiteral("Select Export Directory"),
                                          m_browseDir, QFileDialog::ShowDirsOnly);
    // A cancelled chooser returns an empty path and leaves the field as it was.
    if (!dir.isEmpty())
        rootDirEdit->setText(dir);
}

void ExportDialog::attemptAccept()
{
    // Each refusal only warns and returns: without accept() the dialog stays open with its fields
    // intact.
    const auto refuse = [this](const QString &message) {
        QMessageBox::warning(parentWidget(), QStringLiteral("Error"), message, QMessageBox::Ok);
    };
    const QString dir = rootDirEdit->text();
    // A relative path is refused even when it names an existing folder under the working
    // directory.
    if (dir.isEmpty() || QDir::isRelativePath(dir) || !QFileInfo(dir).isDir()) {
        refuse(QStringLiteral("Root directory does not exist."));
        return;
    }
    // Emptiness is tested first so an empty field gets its own message rather than the naming
    // rule.
    if (fileNameEdit->text().isEmpty()) {
        refuse(QStringLiteral("Env name cannot be empty."));
        return;
    }
    if (!isPythonName(fileNameEdit->text())) {
        refuse(QStringLiteral("Env name must be a Python name: a letter or an underscore, then "
                              "letters, digits and underscores."));
        return;
    }
    if (classNameEdit->text().isEmpty()) {
        refuse(QStringLiteral("Class name cannot be empty."));
        return;
    }
    // The refusal lists topLevelNames(), the names the package uses itself.
    if (!isPackageClassName(classNameEdit->text())) {
        refuse(QStringLiteral("Class name must be a Python name that the package does not use "
                              "itself: not a keyword, nor one of %1.")
                   .arg(topLevelNames().join(QStringLiteral(", "))));
        return;
    }
    // Only here does exec() return Accepted.
    accept();
}
