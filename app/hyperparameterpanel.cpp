/*
 * Builds a form from the algorithm's hyperparameter table: a line edit with a Reset button for
 * each key, and a combo box for the normalisation key. Empty fields show a placeholder, which is
 * either the settings file's value followed by the file's name or the table's default.
 * refreshPlaceholders rewrites these whenever setFileValues changes the file. values() reads the
 * form back in table order, leaving out empty fields and the combo's first entry, and stops at the
 * first text the table refuses.
 */
#include "app/hyperparameterpanel.h"

#include "training/hyperparameters.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The JSON shape of one normalisation choice: two flags under fixed keys.
QJsonObject flags(bool observations, bool rewards)
{
    return QJsonObject{{QStringLiteral("norm_obs"), observations},
                       {QStringLiteral("norm_reward"), rewards}};
}

// The normalisation choices after the first entry, which leaves it to the file or the default.
const QList<std::pair<QString, QJsonObject>> &normalizations()
{
    // Order matters: entry i of this list is item i + 1 of the combo box, because item 0 is the
    // placeholder.
    static const QList<std::pair<QString, QJsonObject>> choices = {
        {QStringLiteral("Off"), flags(false, false)},
        {QStringLiteral("Observations and rewards"), flags(true, true)},
        {QStringLiteral("Observations only"), flags(true, false)},
        {QStringLiteral("Rewards only"), flags(false, true)},
    };
    return choices;
}

// The whole object is compared, so a value with a missing or extra key, e.g. only norm_obs set,
// falls back to Off.
QString normalizationName(const QJsonObject &value)
{
    for (const auto &[name, choice] : normalizations()) {
        if (choice == value)
            return name;
    }
    return QStringLiteral("Off");
}

} // namespace

HyperparameterPanel::HyperparameterPanel(const QString &algorithm, QWidget *parent)
    : QGroupBox(QStringLiteral("%1 hyperparameters").arg(algorithm.toUpper()), parent)
    , m_algorithm(algorithm)
    , m_normalization(new QComboBox(this))
    , m_file(new QLabel(this))
{
    auto *layout = new QVBoxLayout(this);
    auto *grid = new QGridLayout();
    layout->addLayout(grid);
    int row = 0;
    for (const hyperparameters::Key &key : hyperparameters::keysOf(algorithm)) {
        auto *label = new QLabel(key.name, this);
        // Real and whole-number keys add their allowed range to the help text, which the label and
        // the input share as their tooltip.
        const QString tip =
            key.help
            + (key.kind == hyperparameters::Kind::Real || key.kind == hyperparameters::Kind::Whole
                   ? QStringLiteral("\nAllowed: %1.").arg(hyperparameters::rangeText(key))
                   : QString());
        label->setToolTip(tip);
        grid->addWidget(label, row, 0);
        if (key.kind == hyperparameters::Kind::Normalization) {
            // Item 0 gets its text from refreshPlaceholders and stands for leaving the choice to
            // the file or the default.
            m_normalization->addItem(QString());
            for (const auto &choice : normalizations())
                m_normalization->addItem(choice.first);
            m_normalization->setToolTip(tip);
            // The combo spans both the field and the Reset columns, since it has no Reset button
            // of its own.
            grid->addWidget(m_normalization, row++, 1, 1, 2);
            continue;
        }
        auto *field = new QLineEdit(this);
        field->setObjectName(key.name);
        field->setToolTip(tip);
        m_fields.insert(key.name, field);
        auto *reset = new QToolButton(this);
        reset->setText(QStringLiteral("Reset"));
        reset->setToolTip(QStringLiteral("Back to the value shown in grey."));
        // Reset is enabled only while the field holds text; clearing the field shows the
        // placeholder again.
        reset->setEnabled(false);
        connect(field, &QLineEdit::textChanged, reset,
                [reset](const QString &text) { reset->setEnabled(!text.isEmpty()); });
        connect(reset, &QToolButton::clicked, field, &QLineEdit::clear);
        grid->addWidget(field, row, 1);
        grid->addWidget(reset, row++, 2);
    }
    m_file->setObjectName(QStringLiteral("settingsNote"));
    m_file->setWordWrap(true);
    m_file->hide();
    layout->addWidget(m_file);
    layout->addStretch(1);
    // The placeholders are filled once all fields exist; until a file is set they show the table's
    // defaults.
    refreshPlaceholders();
}

QString HyperparameterPanel::shownDefault(const QString &key) const
{
    // A file value wins over the default and carries the file's name, e.g. 0.001 read from
    // run.yaml shows as "0.001 (run.yaml)".
    if (m_fileValues.contains(key))
        return QStringLiteral("%1 (%2)").arg(
            key == QLatin1String("normalize")
                ? normalizationName(m_fileValues.value(key).toObject())
                : hyperparameters::textOf(m_fileValues.value(key)),
            m_fileName);
    const hyperparameters::Key *entry = hyperparameters::keyOf(m_algorithm, key);
    // A key missing from the table gets no placeholder.
    if (!entry)
        return QString();
    if (key == QLatin1String("normalize"))
        return QStringLiteral("Off (default)");
    return hyperparameters::defaultText(*entry);
}

void HyperparameterPanel::refreshPlaceholders()
{
    for (auto it = m_fields.cbegin(); it != m_fields.cend(); ++it)
        it.value()->setPlaceholderText(shownDefault(it.key()));
    m_normalization->setItemText(0, shownDefault(QStringLiteral("normalize")));
}

void HyperparameterPanel::setValues(const QJsonObject &values)
{
    for (auto it = m_fields.cbegin(); it != m_fields.cend(); ++it) {
        const QJsonValue value = values.value(it.key());
        // Keys absent from values empty their field, so the placeholder shows instead of an old
        // value.
        it.value()->setText(value.isUndefined() ? QString() : hyperparameters::textOf(value));
    }
    const QJsonValue normalize = values.value(QStringLiteral("normalize"));
    // A present value selects the combo entry with its name; item 0's text always carries a suffix
    // or is empty, so it never equals a bare choice name and findText lands on the listed entry.
    m_normalization->setCurrentIndex(
        normalize.isUndefined()
            ? 0
            : m_normalization->findText(normalizationName(normalize.toObject())));
}

void HyperparameterPanel::setFileValues(const QString &fileName, const QJsonObject &values,
                                        const QString &replaced)
{
    m_fileName = fileName;
    m_fileValues = values;
    m_file->setText(
        fileName.isEmpty()
            ? QString()
            : QStringLiteral("Runs of this scene use %1: its values stand in for the "
                             "defaults shown in grey%2. A value typed here wins.")
                  .arg(fileName,
                       replaced.isEmpty()
                           ? QString()
                           : QStringLiteral(", and it sets %1 in place of the fields on the left")
                                 .arg(replaced)));
    m_file->setVisible(!fileName.isEmpty());
    refreshPlaceholders();
}

// Only the note changes; the stored file values and the placeholders stay as they were.
void HyperparameterPanel::setFileProblem(const QString &problem)
{
    m_file->setText(QStringLiteral("The scene's settings file cannot be used: %1").arg(problem));
    m_file->setVisible(true);
}

std::optional<QJsonObject> HyperparameterPanel::values(QString *problem)
{
    QJsonObject values;
    // The loop walks the table rather than the field hash, so keys are checked in table order and
    // the first refused key is the first in that order.
    for (const hyperparameters::Key &key : hyperparameters::keysOf(m_algorithm)) {
        if (key.kind == hyperparameters::Kind::Normalization) {
            const int index = m_normalization->currentIndex();
            // Index 0 leaves normalisation out; index i stores choice i - 1, e.g. index 2 stores
            // both flags as true.
            if (index > 0)
                values.insert(key.name, normalizations().at(index - 1).second);
            continue;
        }
        QLineEdit *field = m_fields.value(key.name);
        // Blank or whitespace-only text leaves the key out, so the file's value or the default
        // applies.
        if (field->text().trimmed().isEmpty())
            continue;
        QString error;
        const std::optional<QJsonValue> value = hyperparameters::read(key, field->text(), &error);
        if (!value) {
            if (problem)
                *problem = error;
            field->setFocus();
            field->selectAll();
            return std::nullopt;
        }
        values.insert(key.name, *value);
    }
    return values;
}
