/*
 * A modal chooser over a list of Interpreter records that can be filtered by text in the path or
 * version. Records come from a given list, from an InterpreterDiscovery started only by
 * startDiscovery(), or from files the user browses to. Each list row stores its record in item
 * data roles; activating a row rebuilds the Interpreter from those roles, emits itpSelected,
 * remembers the row and accepts. When discovery ends, its results are merged ahead of records
 * added meanwhile and the list is rebuilt.
 */
#include "python/itpselector.h"

#include "python/interpreterdiscovery.h"
#include "python/versionprobe.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QSet>
#include <QStyleOption>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The roles hold each row's record, so activate() need not map a filtered row back to an index in
// records.
enum Role
{
    PathRole = Qt::UserRole,
    VersionRole,
    VenvRole
};

} // namespace

ItpSelector::ItpSelector(QWidget *parent)
    : ItpSelector(DiscoveryOptions::fromEnvironment(), parent)
{}

// Starts with an empty list; discovery only begins once startDiscovery() is called.
ItpSelector::ItpSelector(const DiscoveryOptions &options, QWidget *parent)
    : ItpSelector(QList<Interpreter>(), parent)
{
    discoveryOptions = options;
    discoveryPending = true;
    discovery = new InterpreterDiscovery(this);
    connect(discovery, &InterpreterDiscovery::finished, this, &ItpSelector::takeDiscovered);
}

void ItpSelector::startDiscovery()
{
    // A second call does nothing, even after discovery has ended.
    if (!discoveryPending)
        return;
    discoveryPending = false;
    discovery->start(discoveryOptions);
}

ItpSelector::ItpSelector(const QList<Interpreter> &found, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
    , records(found)
{
    build();
    filterList(QString());
    // With no records the list stays empty and no row becomes current.
    list->setCurrentRow(0);
}

void ItpSelector::build()
{
    // A translucent background lets paintEvent draw rounded corners from the style sheet.
    setAttribute(Qt::WA_TranslucentBackground);
    setModal(true);
    resize(500, 300);
    setObjectName(QStringLiteral("ItpSelector"));

    auto *title = new QLabel(QStringLiteral("Select Python Interpreter"), this);
    title->setObjectName(QStringLiteral("ItpTitle"));

    searchEdit = new QLineEdit(this);
    searchEdit->setPlaceholderText(QStringLiteral("Search interpreters..."));
    connect(searchEdit, &QLineEdit::textChanged, this, &ItpSelector::filterList);

    auto *browseButton = new QPushButton(QStringLiteral("Browse"), this);
    connect(browseButton, &QPushButton::clicked, this, &ItpSelector::browse);

    list = new QListWidget(this);
    connect(list, &QListWidget::itemActivated, this, &ItpSelector::activate);

    auto *searchRow = new QHBoxLayout;
    searchRow->setContentsMargins(0, 0, 0, 0);
    searchRow->addWidget(searchEdit);
    searchRow->addWidget(browseButton);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->addWidget(title);
    layout->addLayout(searchRow);
    layout->addWidget(list);
}

bool ItpSelector::isDiscovering() const
{
    // True from construction until discovery ends; a selector built from a fixed list never counts
    // as discovering.
    return discoveryPending || (discovery && discovery->isRunning());
}

void ItpSelector::takeDiscovered(const QList<Interpreter> &found)
{
    // Files browsed to while discovery ran come after what it found.
    QList<Interpreter> merged = found;
    // Records already found by discovery are compared by interpreterKey, so a browsed file is not
    // listed twice.
    QSet<QString> keys;
    for (const Interpreter &record : found)
        keys.insert(interpreterKey(record.path));
    for (const Interpreter &record : std::as_const(records)) {
        if (!keys.contains(interpreterKey(record.path)))
            merged.append(record);
    }
    records = merged;
    filterList(searchEdit->text());
    // The row last activated is made current again in the rebuilt list.
    list->setCurrentRow(lastRow);
    emit discoveryFinished();
}

void ItpSelector::paintEvent(QPaintEvent *event)
{
    // A translucent window gets no background of its own: draw the style sheet's rounded one.
    QStyleOption option;
    option.initFrom(this);
    QPainter painter(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
    QDialog::paintEvent(event);
}

void ItpSelector::choose()
{
    list->setCurrentRow(lastRow);
    exec();
}

void ItpSelector::filterList(const QString &query)
{
    list->clear();
    for (const Interpreter &record : std::as_const(records)) {
        // An empty query lists everything. Otherwise a record stays if its path or version
        // contains the query, ignoring case, so "3.11" keeps a record whose version is 3.11.4.
        if (!query.isEmpty() && !record.path.contains(query, Qt::CaseInsensitive)
            && !record.version.contains(query, Qt::CaseInsensitive)) {
            continue;
        }
        auto *item = new QListWidgetItem(record.path, list);
        item->setData(PathRole, record.path);
        item->setData(VersionRole, record.version);
        item->setData(VenvRole, record.isVenv);
    }
}

bool ItpSelector::addInterpreterFile(const QString &path)
{
    if (!isPythonInterpreter(path))
        return false;
    // Probes the file synchronously, waiting up to 3000 ms; an empty version means no answer, and
    // nothing is added.
    const QString version = VersionProbe::probeAll({path}, 3000).value(0);
    if (version.isEmpty())
        return false;
    const QString key = interpreterKey(path);
    const bool known = std::any_of(records.cbegin(), records.cend(), [&key](const Interpreter &r) {
        return interpreterKey(r.path) == key;
    });
    // A file already listed under the same key is not added again, but the call still counts as
    // success.
    if (!known) {
        records.append(
            {QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()), version, false});
    }
    filterList(searchEdit->text());
    return true;
}

void ItpSelector::browse()
{
    const QString path =
        QFileDialog::getOpenFileName(this, QStringLiteral("Select Python Interpreter"), startFolder,
                                     QStringLiteral("All Files (*)"));
    // An empty path means the dialog was cancelled, so no warning is shown.
    if (path.isEmpty())
        return;
    if (!addInterpreterFile(path)) {
        QMessageBox box(QMessageBox::Warning, QStringLiteral("Invalid interpreter"),
                        QStringLiteral("Selected file is not a Python interpreter!"),
                        QMessageBox::Ok, this);
        box.exec();
    }
}

void ItpSelector::activate(QListWidgetItem *item)
{
    if (!item)
        return;
    // Remembered so that choose() and takeDiscovered can make this row current again.
    lastRow = list->row(item);
    emit itpSelected({item->data(PathRole).toString(), item->data(VersionRole).toString(),
                      item->data(VenvRole).toBool()});
    accept();
}
