#pragma once

#include <QObject>
#include <QString>

#include <memory>

class PolicyExport;
class QProgressDialog;
class QTemporaryDir;
class QWidget;
class Scene;
class Trainer;

// "Export Policy..." of the replay window: the run's model (chosen as Play Agent chooses it) as an
// ONNX graph for the run's scene. The export runs in a child behind a progress dialog that can
// cancel it; its outcome is said in a message. The offer deletes itself when done.
class PolicyExportOffer final : public QObject
{
    Q_OBJECT

public:
    static void offer(QWidget *parent, Trainer *run);

    ~PolicyExportOffer() override;

private:
    PolicyExportOffer(QWidget *parent, const QString &out);
    // Writes the scene's package and starts the export; false (with the message shown) when the
    // package cannot be written.
    bool start(Scene *scene, const QString &scenePath, const QString &model, const QString &python);
    void done(const QString &message, bool failed);

    QWidget *m_parent;
    QString m_out;
    std::unique_ptr<QTemporaryDir> m_package;
    PolicyExport *m_export;
    QProgressDialog *m_progress;
};
