#pragma once

// What the preferences store's copy thread decides, apart from how it copies the log into the file
// (desktop_services.cpp): when a copy runs and of what, when the log's file is cut or the log
// started again after it, and when a write of this instance waits. It keeps no lock and no thread:
// its owner calls it with its own lock held, and wakes whoever waits on what changed.

#include <QtGlobal>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <utility>

namespace pelvora::platform {

// How long a write that asked for a copy of the whole log waits for it: not at all, for the round
// running to end at most, or until it is made.
enum class CopyWait { No, Briefly, UntilCopied };

// How a copy of the log ended: all of it copied, a part (a reader of another instance still reads
// the rest), another instance's copy found running, or a failure (a full disk).
enum class Copied { Whole, Part, OtherCopyRunning, Failed };

class LogCopyPlan {
public:
    // The most this instance may have written since the last round began for the thread to hold its
    // writes while it copies that and starts the log again: a queue entry, not a card copy, whose
    // flush to disk and copy into the file held the next write for tens of milliseconds.
    static constexpr qint64 heldCopyBytesAtMost = 1024 * 1024;
    // Another instance's copy of the same log: asked again after a short pause, so many times over,
    // so that a copy is not lost while both run.
    static constexpr int retriesAtMost = 20;

    explicit LogCopyPlan(qint64 cutPast) : cutPast(cutPast) {}

    void setCutPast(qint64 bytes) { cutPast = bytes; }

    // ---- asked by the writes ----

    // A copy without waiting for it: every 32 MB of a long run of writes, and after a pause, when
    // the log's file is also cut back (`afterPause`).
    void request(bool afterPause)
    {
        requested = true;
        cutAsked = cutAsked || afterPause;
    }

    // A copy of the whole log asked for by a write: the ticket that copiedFor waits on. A write that
    // waits until it is made asks for a copy that begins after it, not the one running.
    std::uint64_t askWholeCopy(CopyWait wait)
    {
        if (wholeAsked == wholeDone || wait == CopyWait::UntilCopied)
            wholeAsked = wholeDone + 1 + (wholeRunning ? 1 : 0);
        return wholeAsked;
    }
    // The copy of `ticket` has ended (or the thread is stopping), and whether it copied the whole log.
    bool endedFor(std::uint64_t ticket) const { return wholeDone >= ticket || stopping; }
    bool copiedFor(std::uint64_t ticket) const { return wholeDone >= ticket && wholeCopied; }

    // ---- the writes of this instance ----

    // A write may begin unless the thread holds the writes while it starts the log again or makes
    // its file longer.
    bool writeMayBegin() const { return !held || stopping; }
    // Around a write's wait to begin: the thread lets the writes that wait go first before it holds
    // them again.
    void writeWaits(bool waits) { waitingWrites += waits ? 1 : -1; }
    bool noWriteWaits() const { return waitingWrites == 0 || stopping; }
    // Around each write transaction, which adds at most `added` to the log.
    void writeBegins(qint64 added)
    {
        ++writing;
        addingBytes += added;
    }
    void writeEnds(qint64 added)
    {
        --writing;
        addingBytes -= added;
        writtenBytes += added;
    }
    bool noWriteUnderWay() const { return writing == 0 || stopping; }
    // What this instance's writes added to the log at most, made.
    qint64 written() const { return writtenBytes; }

    // ---- the log's file kept ahead of the writes ----

    // A write that runs past the end of the log's file makes the file system find room for every
    // page it adds, which cost a redeem's two writes a third more than the same writes into a file
    // already that long. The thread makes the file longer ahead of them instead, by at least this.
    static constexpr qint64 aheadBytesAtLeast = 1024 * 1024;
    // Only while no write was larger than this since the file was last cut: making the file longer
    // is work on the thread beside the writes, which the larger writes (a queue of thousands of
    // redeems, a copy of thousands of cards) came to pay for in their turns more than they saved
    // (measured when each step wrote a byte into every block of it).
    static constexpr qint64 aheadForWritesAtMost = 1024 * 1024;
    // What the thread adds at a time, in one write, this instance's writes held meanwhile: a write
    // that comes waits for one such step at most.
    static constexpr qint64 aheadStepBytes = 64 * 1024;

    // After a write that left the log `end` bytes long and added at most `added` to it: true when
    // the thread is to make the log's file longer, because two more writes like it would pass what
    // was asked so far. Never past `bound` when there is one (0: none), so the file stays within it.
    // `largest` is what the write's largest value added, when it wrote several.
    bool askAhead(qint64 end, qint64 added, qint64 bound, std::optional<qint64> largest = std::nullopt)
    {
        largeWrites = largeWrites || largest.value_or(added) > aheadForWritesAtMost;
        if (largeWrites || end + 2 * added <= aheadTo)
            return false;
        qint64 to = end + std::max(aheadBytesAtLeast, 4 * added);
        if (bound > 0)
            to = std::min(to, bound);
        if (to <= std::max(aheadTo, end))
            return false;
        aheadTo = to;
        aheadAsked = true;
        return true;
    }
    // How long the thread is to make the log's file, once; none when nothing is asked, or while a
    // copy is asked: a write may be waiting for the copy, none waits for the file's length.
    std::optional<qint64> takeAhead()
    {
        if (copyAsked() || !std::exchange(aheadAsked, false))
            return std::nullopt;
        return aheadTo;
    }
    // The thread left off making the file longer for a copy asked meanwhile; it goes on after it.
    void aheadLeftOff() { aheadAsked = true; }
    bool copyAsked() const { return requested || wholeAsked > wholeDone; }
    // The log's file was cut: what was made ahead is gone, and so are the large writes it held.
    void fileCut()
    {
        aheadTo = 0;
        largeWrites = false;
    }

    // ---- the thread ----

    // What the thread is to do next: a copy, whole (for the writes that wait on `ticket`) or asked
    // without waiting, and whether the log's file is to be cut after it, past `cutWhenPast`.
    struct Job {
        bool whole = false;
        std::uint64_t ticket = 0;
        bool cut = false;
        qint64 cutWhenPast = 0;
    };
    // Whether the thread has anything to wake for.
    bool asked() const { return requested || wholeAsked > wholeDone || aheadAsked || stopping; }
    // The next copy, taken on (none while nothing is asked and no retry is due).
    std::optional<Job> takeJob(bool retryDue)
    {
        const bool whole = wholeAsked > wholeDone;
        if (!requested && !whole && !retryDue)
            return std::nullopt;
        requested = false;
        wholeRunning = whole;
        return Job{whole, wholeAsked, std::exchange(cutAsked, false), cutPast};
    }

    // What follows a copy that ended with `result`, the log's file of `fileBytes` holding `inLog` of
    // log when its last round began: the file cut (after a pause, once all of it is copied), the
    // log started again (a whole copy, or after a pause a file not worth cutting), or nothing.
    enum class Then { Nothing, Cut, StartAgain };
    static Then after(const Job& job, Copied result, qint64 fileBytes, qint64 inLog)
    {
        if (result != Copied::Whole)
            return Then::Nothing;
        if (job.cut && fileBytes > job.cutWhenPast)
            return Then::Cut;
        if ((job.whole || job.cut) && inLog > 0)
            return Then::StartAgain;
        return Then::Nothing;
    }

    // The end of the copy that started the log again: whether the writes can be held now, this
    // instance having written `writtenBefore` when the last round began; otherwise another round
    // first, for the write under way.
    bool mayHoldWrites(qint64 writtenBefore) const
    {
        return writtenBytes + addingBytes - writtenBefore <= heldCopyBytesAtMost;
    }
    void holdWrites(bool hold) { held = hold; }

    // A copy's round has ended: a write that waits briefly goes on.
    void roundEnded() { ++rounds; }
    std::uint64_t roundsEnded() const { return rounds; }

    // The copy of `job` has ended with `result`; the retries left after it (a copy that found
    // another instance's running is tried again, by the thread alone).
    int ended(const Job& job, Copied result, int retriesLeft)
    {
        if (job.whole) {
            wholeRunning = false;
            wholeDone = job.ticket;
            wholeCopied = result == Copied::Whole;
            ++wholeCopies;
        }
        if (result == Copied::OtherCopyRunning)
            return retriesLeft > 0 ? retriesLeft - 1 : retriesAtMost;
        return 0;
    }
    // How many copies of the whole log were asked for by a write and tried, made or not.
    std::uint64_t wholeCopiesTried() const { return wholeCopies; }

    void stop() { stopping = true; }
    bool stopped() const { return stopping; }

private:
    qint64 cutPast;
    bool requested = false;
    bool cutAsked = false;
    bool stopping = false;
    std::uint64_t wholeAsked = 0;
    std::uint64_t wholeDone = 0;
    std::uint64_t wholeCopies = 0;
    bool wholeCopied = false;
    bool wholeRunning = false;
    std::uint64_t rounds = 0;
    bool held = false;
    int writing = 0;
    int waitingWrites = 0;
    // What this instance's writes added to the log at most, made and under way.
    qint64 writtenBytes = 0;
    qint64 addingBytes = 0;
    // How long the log's file was last asked to be made, and whether the thread is still to make it.
    qint64 aheadTo = 0;
    bool aheadAsked = false;
    bool largeWrites = false;
};

} // namespace pelvora::platform
