#pragma once
// The pull's reading pipeline: a delta answer read off the database
// worker's thread by a few threads of its own, its rows handed to the
// writer in chunks, in order.

#include "services/sync/pull_readers.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>

namespace PullValues {

// Reads a delta answer off the database worker, maps its rows there and
// hands them over in chunks, in order, so that the worker writes rows while
// later ones are still being decoded. The rows of a large answer are decoded
// by a few threads at once (each chunk by one of them); an answer whose
// layout the quick pass cannot tell, or that turns out not to be JSON, is
// read by one thread the general way, which also words its error. The answer
// without its rows (status, message, "synced_at") is kept as its envelope.
class RowStream {
public:
    RowStream(const PullEntity& entity, QByteArray body)
        : m_state(std::make_shared<State>())
    {
        m_state->entity = &entity;
        m_state->body = std::move(body);
        // A small answer (an empty delta, a few changed rows) is read here
        // at once, the general way: a thread of its own would cost more
        // than the reading.
        if (m_state->body.size() < kSmallBody)
            read(*m_state, false);
        else
            m_thread = std::thread([state = m_state] { read(*state, true); });
    }
    ~RowStream()
    {
        {
            // Set under the lock, so that no thread between its test and
            // its wait misses the wake-up.
            std::lock_guard lock(m_state->mutex);
            m_state->cancelled = true;
        }
        m_state->wake.notify_all();
        if (m_thread.joinable())
            m_thread.join();
    }
    RowStream(const RowStream&) = delete;
    RowStream& operator=(const RowStream&) = delete;

    // The next chunk of rows; false after the last. Rethrows a read error.
    bool next(std::vector<PreparedRow>& out)
    {
        std::unique_lock lock(m_state->mutex);
        m_state->wake.wait(lock, [&] { return !m_state->chunks.empty() || m_state->done; });
        if (!m_state->chunks.empty()) {
            out = std::move(m_state->chunks.front());
            m_state->chunks.pop_front();
            ++m_state->taken;
            m_state->wake.notify_all();   // decoders waiting for the writer
            return true;
        }
        if (m_state->error)
            std::rethrow_exception(m_state->error);
        return false;
    }
    // How many rows the answer holds, as far as known when the first chunk
    // arrives (0: not known). Valid after next() returned true.
    size_t expectedRows() const { return m_state->expected; }
    // Valid after next() returned false.
    const Json& envelope() const { return m_state->envelope; }
    size_t rowCount() const { return m_state->rows; }
    bool dataWasList() const { return m_state->dataList; }

private:
    struct State {
        const PullEntity* entity = nullptr;
        QByteArray body;
        std::mutex mutex;
        std::condition_variable wake;
        std::deque<std::vector<PreparedRow>> chunks;
        bool done = false;
        std::exception_ptr error;
        std::atomic<bool> cancelled{false};
        Json envelope;
        size_t rows = 0;
        size_t expected = 0;
        size_t taken = 0;   // chunks the writer has taken
        bool dataList = false;
    };
    struct Cancelled {};
    struct NotJson {};
    static constexpr size_t kChunk = 256;
    // Chunks decoded ahead of the writer at most.
    static constexpr size_t kAhead = 8;
    // Below this many rows one thread decodes them all.
    static constexpr size_t kParallelRows = 2 * kChunk;
    // Below this many bytes the answer is read on the writer's thread.
    static constexpr qsizetype kSmallBody = 16 * 1024;

    static void read(State& s, bool parallel)
    {
        try {
            // Both ways below copy and write the values they decode, and
            // a copy recurses once per level of nesting.
            if (jsonTooDeep(std::string_view(s.body.constData(), size_t(s.body.size()))))
                throw ApiError(ApiError::ParseError, jsonTooDeepMessage());
            bool notJson = false;
            try {
                if (!parallel || !readInParallel(s))
                    readWhole(s, true);
            } catch (const NotJson&) {
                notJson = true;
            }
            if (notJson) {
                // Rows before the fault were handed over already (the
                // caller rolls them back with the answer): the general
                // decoder only words the fault.
                readWhole(s, false);
                throw ApiError(ApiError::ParseError, QStringLiteral("the answer is not JSON"));
            }
        } catch (const Cancelled&) {
        } catch (...) {
            std::lock_guard lock(s.mutex);
            s.error = std::current_exception();
        }
        std::lock_guard lock(s.mutex);
        s.done = true;
        s.wake.notify_all();
    }

    static void hand(State& s, std::vector<PreparedRow>&& chunk)
    {
        std::lock_guard lock(s.mutex);
        s.chunks.push_back(std::move(chunk));
        s.wake.notify_all();
    }

    // The rows decoded by several threads; false (nothing handed over) when
    // the answer is to be read the general way.
    static bool readInParallel(State& s)
    {
        const char* text = s.body.constData();
        const BodyLayout layout = LayoutScanner(text, size_t(s.body.size())).scan();
        if (!layout.usable || layout.elements.size() < kParallelRows)
            return false;
        Json envelope;
        try {
            std::string rest(text, layout.listOpen + 1);
            rest.append(text + layout.listClose, size_t(s.body.size()) - layout.listClose);
            envelope = Json::parse(rest);
        } catch (const Json::exception&) {
            return false;
        }
        const size_t count = layout.elements.size();
        const size_t chunks = (count + kChunk - 1) / kChunk;
        {
            std::lock_guard lock(s.mutex);
            s.expected = count;
        }
        // Decoded chunks wait in their slot until every earlier one has
        // been handed over. The decoders keep at most kAhead chunks ahead
        // of the writer: rows decoded far ahead would only hold memory.
        std::vector<std::optional<std::vector<PreparedRow>>> decoded(chunks);
        std::atomic<size_t> nextChunk{0};
        bool failed = false;   // under s.mutex, like the slots
        auto work = [&] {
            FastRowReader reader(*s.entity);
            for (;;) {
                const size_t c = nextChunk.fetch_add(1);
                if (c >= chunks)
                    return;
                {
                    std::unique_lock lock(s.mutex);
                    s.wake.wait(lock, [&] { return c < s.taken + kAhead || failed || s.cancelled; });
                    if (failed || s.cancelled)
                        return;
                }
                std::vector<PreparedRow> rows;
                rows.reserve(kChunk);
                bool unreadable = false;
                try {
                    for (size_t k = c * kChunk; k < std::min(count, (c + 1) * kChunk); ++k) {
                        const auto [b, e] = layout.elements[k];
                        rows.push_back(reader.read(text + b, text + e));
                    }
                } catch (const Json::exception&) {
                    unreadable = true;
                }
                std::lock_guard lock(s.mutex);
                if (unreadable)
                    failed = true;
                else
                    decoded[c] = std::move(rows);
                s.wake.notify_all();
            }
        };
        const unsigned decoders = std::clamp(std::thread::hardware_concurrency(), 2u, 4u);
        std::vector<std::thread> threads;
        struct Join {
            std::vector<std::thread>& threads;
            ~Join()
            {
                for (std::thread& t : threads)
                    t.join();
            }
        } join{threads};
        for (unsigned t = 0; t < decoders; ++t)
            threads.emplace_back(work);
        // This thread hands the chunks over in order while later ones are
        // still being decoded, so the writer starts on the first at once.
        for (size_t c = 0; c < chunks; ++c) {
            std::unique_lock lock(s.mutex);
            s.wake.wait(lock, [&] { return decoded[c].has_value() || failed || s.cancelled; });
            if (s.cancelled)
                throw Cancelled{};
            if (failed)
                throw NotJson{};
            s.chunks.push_back(std::move(*decoded[c]));
            decoded[c].reset();
            s.wake.notify_all();
        }
        std::lock_guard lock(s.mutex);
        s.envelope = std::move(envelope);
        s.rows = count;
        s.dataList = layout.dataList;
        return true;
    }

    // The general way: one streaming decode of the whole answer. Without
    // `handRows` it only decodes (and throws what a fault raises).
    static void readWhole(State& s, bool handRows)
    {
        std::vector<PreparedRow> chunk;
        std::string key;
        bool topObject = false, inData = false;
        using Event = Json::parse_event_t;
        try {
            Json envelope = Json::parse(s.body.constBegin(), s.body.constEnd(),
                                        [&](int depth, Event event, Json& parsed) {
                if (s.cancelled)
                    throw Cancelled{};
                if (depth == 0 && event == Event::object_start)
                    topObject = true;
                if (depth == 1 && topObject) {
                    if (event == Event::key) {
                        key = parsed.get<std::string>();
                    } else if (event == Event::array_start) {
                        inData = key == "data";
                        s.dataList = s.dataList || inData;
                    } else if (event == Event::array_end) {
                        inData = false;
                    }
                    return true;
                }
                if (inData && depth == 2
                    && (event == Event::value || event == Event::object_end || event == Event::array_end)) {
                    if (!handRows)
                        return false;
                    chunk.push_back(prepareRow(*s.entity, parsed));
                    ++s.rows;
                    if (chunk.size() >= kChunk)
                        hand(s, std::exchange(chunk, {}));
                    return false;
                }
                return true;
            });
            if (!handRows)
                return;
            if (!chunk.empty())
                hand(s, std::exchange(chunk, {}));
            std::lock_guard lock(s.mutex);
            s.envelope = std::move(envelope);
        } catch (const Json::parse_error& e) {
            // The reader quotes what it last read: only the kind and place
            // of the fault are kept.
            QString message = QString::fromUtf8(e.what());
            const qsizetype quoted = message.indexOf(QLatin1String("; last read:"));
            if (quoted >= 0)
                message.truncate(quoted);
            throw ApiError(ApiError::ParseError, message);
        }
    }

    std::shared_ptr<State> m_state;
    std::thread m_thread;
};

} // namespace PullValues
