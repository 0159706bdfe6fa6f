#pragma once

#include <QGroupBox>
#include <QHash>
#include <QJsonObject>
#include <QString>

#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;

// The built-in algorithm's hyperparameters in the run settings: a field per key of its table
// showing the default (or a settings file's value) until a value is typed, a reset beside it,
// and normalisation as a choice.
class HyperparameterPanel final : public QGroupBox
{
    Q_OBJECT

public:
    // algorithm: "ppo" or "sac".
    explicit HyperparameterPanel(const QString &algorithm, QWidget *parent = nullptr);

    // Shows the values chosen; the other fields show what the run would take without them.
    void setValues(const QJsonObject &values);
    // A settings file the runs use: its values stand in for the defaults in the fields left
    // empty; replaced says what else it sets ("20,000 steps"). An empty name: none.
    void setFileValues(const QString &fileName, const QJsonObject &values,
                       const QString &replaced = QString());
    void setFileProblem(const QString &problem);
    // The values typed; none with *problem naming the first key whose value is refused, and
    // the focus moved to its field.
    std::optional<QJsonObject> values(QString *problem);

    QLineEdit *field(const QString &key) const { return m_fields.value(key); }
    QComboBox *normalizationBox() const { return m_normalization; }
    QLabel *fileLabel() const { return m_file; }

private:
    QString shownDefault(const QString &key) const;
    void refreshPlaceholders();

    QString m_algorithm;
    QHash<QString, QLineEdit *> m_fields;
    QComboBox *m_normalization;
    QLabel *m_file;
    QString m_fileName;
    QJsonObject m_fileValues;
};
