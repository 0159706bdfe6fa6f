#pragma once

#include "python/interpreter.h"
#include "python/interpreterdiscovery.h"

#include <QDialog>
#include <QList>

class QLineEdit;
class QListWidget;
class QListWidgetItem;

// The small frameless chooser of the Python interpreter that training runs: lists what discovery
// found, filters it, and adds an interpreter the user browses to.
class ItpSelector final : public QDialog
{
    Q_OBJECT

public:
    // Discovers from the program's working folder, PATH and conda once startDiscovery() is
    // called; the list fills when it ends (discoveryFinished), so nothing waits for a slow
    // interpreter.
    explicit ItpSelector(QWidget *parent = nullptr);
    ItpSelector(const DiscoveryOptions &options, QWidget *parent);
    // Lists the given interpreters instead of discovering them.
    ItpSelector(const QList<Interpreter> &found, QWidget *parent);

    const QList<Interpreter> &interpreters() const { return records; }
    // Until discovery has ended, including before it is started.
    bool isDiscovering() const;
    // Shows the chooser modally with the row last activated current.
    void choose();
    // Adds a file the user picked; false, changing nothing, when it is not a Python interpreter.
    bool addInterpreterFile(const QString &path);
    // Where the file dialog for another interpreter starts.
    void setStartFolder(const QString &folder) { startFolder = folder; }

signals:
    void itpSelected(Interpreter itp);
    // Discovery has ended and interpreters() holds what it found.
    void discoveryFinished();

public slots:
    void filterList(const QString &query);
    // Starts the discovery given at construction, once.
    void startDiscovery();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void build();
    void browse();
    void activate(QListWidgetItem *item);
    void takeDiscovered(const QList<Interpreter> &found);

    QLineEdit *searchEdit = nullptr;
    QListWidget *list = nullptr;
    InterpreterDiscovery *discovery = nullptr;
    DiscoveryOptions discoveryOptions;
    bool discoveryPending = false;
    QList<Interpreter> records;
    QString startFolder;
    int lastRow = 0;
};
