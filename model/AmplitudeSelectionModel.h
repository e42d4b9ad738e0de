#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QString>

namespace kvo::model {

class KvoConfig;

// The amplitude choices that all wave-step selectors of the wave-shaping editor share: "off" in
// row 0, then one row per amplitude that some selector shows. Each row remembers its selectors,
// so that the editor can find and remove rows no selector uses any more. GUI thread only.
class AmplitudeSelectionModel : public QAbstractListModel
{
    Q_OBJECT
public:
    // The role under which data() gives a row's amplitude in percent.
    static constexpr int amplitudeRole = Qt::UserRole;
    // The amplitude of row 0, "off".
    static constexpr int off = -1;

    // config becomes the parent; null is refused with std::invalid_argument.
    explicit AmplitudeSelectionModel(KvoConfig *config);
    ~AmplitudeSelectionModel() override;

    // The number of rows, whatever the parent.
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    // Takes a whole percentage from 0 to 100 (a "%" may stand anywhere) into any row but 0, in
    // the edit role. Any other text removes the row: a typed entry that is no amplitude does not
    // stay in the list.
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    // Only one row appended at the end (row == rowCount(), count 1): the row a choice box adds
    // for a typed entry, empty with amplitude 0 until setData fills it. Anything else is refused.
    bool insertRows(int row, int count, const QModelIndex &parent = QModelIndex()) override;
    // Rows from 1 on; row 0 stays.
    bool removeRows(int row, int count, const QModelIndex &parent = QModelIndex()) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // The row of that amplitude, appended when there is none yet (off finds row 0).
    int addAmplitude(int amplitude);
    // Moves selector from the row that held it to row (row 0 records no selectors). A row
    // outside the list throws std::out_of_range and changes nothing.
    void selectionUpdated(int row, QObject *selector);
    // The first row, other than row 0, that no selector shows; -1 when every row is in use.
    int indexNotUsed() const;

private:
    struct Row
    {
        QList<QObject *> selectors; // not owned
        QString label;
        int amplitude = 0; // percent, or off
    };

    bool isRow(const QModelIndex &index) const;

    QList<Row> m_rows;
};

} // namespace kvo::model
