/*
 * Watches three source objects through Qt's property system, looking their values up by name at
 * run time, and folds their busy flags, progresses and messages into one set of values for the
 * indicator. onInit connects each source's notify signals to the update slots; _updateSyncState
 * reads all three sources, folds them and emits only the signals whose value moved. The engine's
 * failure list, waiting count and push flag are followed the same way into _updateFailures and
 * _updateQueue, and sendWaitingNow calls the engine's pushNow by name. The sources are held by
 * QPointer, so a destroyed one reads as idle.
 */
#include "services/sync/sync_manager_service.h"

#include "core/log.h"
#include "services/customer_service.h"
#include "services/sync/media_sync_service.h"
#include "services/sync/power_sync_service.h"
#include "helpers/outside_values.h"

#include <QMetaMethod>
#include <QMetaProperty>
#include <QVariantList>
#include <QVariantMap>

using namespace Qt::StringLiterals;

namespace {
// The names looked up on every source; a source lacking one, or whose one has no NOTIFY signal, is
// logged and skipped for that value only.
const char* const kValues[] = {"isSyncing", "syncProgress", "syncMessage"};
}

SyncManagerService::SyncManagerService(CustomerService* customers, MediaSyncService* media, PowerSyncService* engine,
                                       QObject* parent)
    : SyncManagerService(Sources{engine, customers, media}, parent)
{
}

SyncManagerService::SyncManagerService(Sources sources, QObject* parent)
    : Controller(parent)
    , m_engine(sources.engine)
    , m_customers(sources.customers)
    , m_media(sources.media)
{
}

void SyncManagerService::onInit()
{
    // A second call returns at once, so connections are never doubled and one source change never
    // fires an update twice.
    if (m_watching)
        return;
    m_watching = true;
    // The slot is taken as a QMetaMethod so it can be paired with each source's notify signal,
    // whose class differs from source to source.
    const QMetaMethod update = metaObject()->method(metaObject()->indexOfMethod("_updateSyncState()"));
    // The busy flags of engine, customers and media, then their progresses,
    // then their messages.
    for (const char* value : kValues) {
        for (QObject* source : {m_engine.data(), m_customers.data(), m_media.data()}) {
            if (!source)
                continue;
            const QMetaObject* meta = source->metaObject();
            const int index = meta->indexOfProperty(value);
            if (index < 0 || !meta->property(index).hasNotifySignal()) {
                debugLog(u"SyncManagerService error: %1 has no observable %2"_s.arg(
                    QString::fromLatin1(meta->className()), QString::fromLatin1(value)));
                continue;
            }
            // Every signal leads to the same slot, which rereads all three sources, so a change in
            // any one recomputes the whole folded state.
            connect(source, meta->property(index).notifySignal(), this, update);
        }
    }
    // The engine's failure list, waiting count and push flag, when it has
    // them.
    if (m_engine) {
        const QMetaObject* meta = m_engine->metaObject();
        // Connects one engine property's notify signal to a slot of this object and tells whether
        // that property exists with a NOTIFY signal, so the value is read at start only when it
        // will also be followed.
        const auto follow = [&](const char* property, const char* slot) {
            const int index = meta->indexOfProperty(property);
            if (index < 0 || !meta->property(index).hasNotifySignal())
                return false;
            connect(m_engine, meta->property(index).notifySignal(), this,
                    metaObject()->method(metaObject()->indexOfMethod(slot)));
            return true;
        };
        if (follow("syncFailures", "_updateFailures()"))
            _updateFailures();
        // Both results are kept in variables before the test, so the short-circuit of || cannot
        // skip the second connection.
        const bool waiting = follow("waitingQueueRows", "_updateQueue()");
        const bool pushing = follow("isPushing", "_updateQueue()");
        if (waiting || pushing)
            _updateQueue();
    }
}

void SyncManagerService::_updateQueue()
{
    // A missing engine, or one without the property, reads as 0 waiting and not pushing, since an
    // invalid QVariant converts to 0 and false.
    const int waiting = m_engine ? m_engine->property("waitingQueueRows").toInt() : 0;
    const bool pushing = m_engine && m_engine->property("isPushing").toBool();
    // No signal when neither value moved, so repeated notifications from the engine change nothing
    // downstream.
    if (waiting == m_waitingCount && pushing == m_pushing)
        return;
    m_waitingCount = waiting;
    m_pushing = pushing;
    emit queueChanged();
}

void SyncManagerService::sendWaitingNow()
{
    // A stand-in engine without pushNow has nothing to send.
    if (m_engine && m_engine->metaObject()->indexOfMethod("pushNow()") >= 0)
        QMetaObject::invokeMethod(m_engine, "pushNow");
}

void SyncManagerService::_updateFailures()
{
    // The changes the backend refused for good, which wait for the member;
    // those that could not be sent go again by themselves and are counted
    // as waiting.
    QVariantList failures;
    if (m_engine) {
        for (const QVariant& entry : m_engine->property("syncFailures").toList()) {
            const QVariantMap map = entry.toMap();
            // An entry without a refusedForGood key defaults to true and counts; only an explicit
            // false leaves it out. E.g. {refusedForGood: false} and {title: "Rice"} give a count
            // of 1 and the summary "Rice".
            if (map.value(u"refusedForGood"_s, true).toBool())
                failures.append(entry);
        }
    }
    QString summary;
    if (!failures.isEmpty()) {
        const QVariantMap first = failures.first().toMap();
        // Its title only: an error text may be a whole answer of the backend.
        summary = first.value(u"title"_s).toString();
    }
    // Count and summary share failuresChanged, so one emit covers a change of either.
    if (failures.size() == m_failureCount && summary == m_failureSummary)
        return;
    m_failureCount = int(failures.size());
    m_failureSummary = summary;
    emit failuresChanged();
}

SyncManagerService::State SyncManagerService::stateOf(const QObject* source)
{
    if (!source)
        return {};
    // When Outside::number yields no value for the progress, it counts as 0.
    return State{source->property("isSyncing").toBool(), Outside::number(source->property("syncProgress")).value_or(0.0),
                 source->property("syncMessage").toString()};
}

SyncManagerService::State SyncManagerService::fold(const State& engine, const State& customers, const State& media)
{
    State out;
    out.isSyncing = engine.isSyncing || customers.isSyncing || media.isSyncing;
    if (!out.isSyncing) {
        out.syncProgress = 1.0;
        return out;
    }
    // Media's message wins over customers', and customers' over the engine's, while several run; a
    // busy source with an empty message is passed over.
    if (media.isSyncing && !media.syncMessage.isEmpty())
        out.syncMessage = media.syncMessage;
    else if (customers.isSyncing && !customers.syncMessage.isEmpty())
        out.syncMessage = customers.syncMessage;
    else if (engine.isSyncing && !engine.syncMessage.isEmpty())
        out.syncMessage = engine.syncMessage;
    else
        out.syncMessage = u"Syncing..."_s;
    // The mean is over busy sources only: engine idle, customers at 0.5 and media at 1.0 give
    // 0.75; an idle source's value is not counted.
    double sum = 0.0;
    int busy = 0;
    for (const State* s : {&engine, &customers, &media}) {
        if (s->isSyncing) {
            sum += s->syncProgress;
            ++busy;
        }
    }
    out.syncProgress = busy > 0 ? sum / busy : 0.0;
    return out;
}

void SyncManagerService::_updateSyncState()
{
    const State next = fold(stateOf(m_engine), stateOf(m_customers), stateOf(m_media));
    const bool busyChanged = next.isSyncing != m_state.isSyncing;
    // Progress is compared exactly, so any change of the double emits.
    const bool progressChanged = next.syncProgress != m_state.syncProgress;
    const bool messageChanged = next.syncMessage != m_state.syncMessage;
    // m_state is updated before any signal, so handlers that read the properties see the new
    // values.
    m_state = next;
    if (busyChanged)
        emit isSyncingChanged();
    if (progressChanged)
        emit syncProgressChanged();
    if (messageChanged)
        emit syncMessageChanged();
}
