#pragma once

#include <QObject>
#include <QString>

#include <atomic>

namespace kvo::model {

// The process-wide notice board of the connected board's identity. Board applications post to
// it from their worker threads; listeners on the GUI thread receive the posts queued.
class BoardIdent : public QObject
{
    Q_OBJECT
public:
    // Created on the first call, without a parent, and never deleted. The first call belongs on
    // the GUI thread, so that queued posts are delivered there.
    static BoardIdent *instance();

    explicit BoardIdent(QObject *parent = nullptr);

    // Whether a non-empty identity is posted. Any thread.
    bool isSet() const { return m_isSet.load(); }

    // Posts an identity; an empty ident posts "<unknown>" without details. Emits on every call,
    // from the calling thread. Any thread.
    void setBoardIdent(const QString &ident, const QString &details);

signals:
    // ident is the one-line identity, details the longer description.
    void updateBoardIdent(const QString &ident, const QString &details);

private:
    std::atomic<bool> m_isSet{false}; // written by posting workers, read by any thread
};

} // namespace kvo::model
