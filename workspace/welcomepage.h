#pragma once

#include <QStringList>
#include <QWidget>

class QVBoxLayout;

// What the editor shows while no document is open: the ways to start (a new scene, a file, a
// folder, the examples) and the folders and files opened last.
class WelcomePage final : public QWidget
{
    Q_OBJECT

public:
    explicit WelcomePage(QWidget *parent = nullptr);

    // The examples are offered while this folder exists.
    void setExamplesFolder(const QString &path);
    QString examplesFolder() const { return m_examplesFolder; }
    // Lists these as the recent places, newest first; empty lists hide their headings.
    void setRecent(const QStringList &folders, const QStringList &files);

signals:
    void newSceneRequested();
    void openFileRequested();
    void openFolderRequested();
    void examplesRequested(const QString &folder);
    void recentFolderRequested(const QString &path);
    void recentFileRequested(const QString &path);

private:
    QWidget *link(const QString &text, const QString &toolTip);

    QVBoxLayout *m_recent;
    QWidget *m_examples = nullptr;
    QString m_examplesFolder;
};
