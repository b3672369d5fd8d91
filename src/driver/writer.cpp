#include "driver/writer.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <exception>
#include <functional>
#include <iterator>
#include <mutex>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "support/Failure.h"

namespace velk::writer {

namespace {

std::string reason(int error, const char* fallback) {
  return error != 0 ? std::strerror(error) : fallback;
}

[[noreturn]] void failToCreate(const std::filesystem::path& file, int error) {
  throw UnexpectedFailure("cannot create output file " + file.string() + ": " +
                          reason(error, "cannot open"));
}

// The temporary file that a signal ending the process removes: the one output being written.
// The handler may run on any thread at any moment, so the path lives in storage of its own that
// is never freed, and `pendingArmed` says when it holds a file of this process.
char pendingPath[PATH_MAX];
std::atomic<bool> pendingArmed{false};
std::atomic<bool> pendingTaken{false};  // by an OutputFile, until it is done

constexpr int endingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};
struct sigaction previousActions[std::size(endingSignals)];

extern "C" void removePendingAndResignal(int signal) {
  const int savedErrno = errno;
  if (pendingArmed.load(std::memory_order_acquire)) ::unlink(pendingPath);
  // The signal again, under what was there before: by default the process ends, with a status
  // that shows the signal. It arrives once this handler returns.
  for (std::size_t i = 0; i < std::size(endingSignals); ++i) {
    if (endingSignals[i] == signal) ::sigaction(signal, &previousActions[i], nullptr);
  }
  ::raise(signal);
  errno = savedErrno;
}

bool isPlainAction(const struct sigaction& action, void (*handler)(int)) {
  return (action.sa_flags & SA_SIGINFO) == 0 && action.sa_handler == handler;
}

// Once per process, before the first output file: the ending signals remove its temporary file
// (those that are ignored, as under nohup, stay ignored), and SIGXFSZ no longer ends the process,
// so that writing past the file size limit fails with EFBIG like any other write error.
void installSignalActions() {
  static std::once_flag once;
  std::call_once(once, [] {
    for (std::size_t i = 0; i < std::size(endingSignals); ++i) {
      struct sigaction current {};
      if (::sigaction(endingSignals[i], nullptr, &current) != 0) continue;
      if (isPlainAction(current, SIG_IGN)) continue;
      previousActions[i] = current;
      struct sigaction action {};
      action.sa_handler = removePendingAndResignal;
      sigfillset(&action.sa_mask);
      action.sa_flags = SA_RESTART;
      ::sigaction(endingSignals[i], &action, nullptr);
    }
    struct sigaction current {};
    if (::sigaction(SIGXFSZ, nullptr, &current) == 0 && isPlainAction(current, SIG_DFL)) {
      struct sigaction ignore {};
      ignore.sa_handler = SIG_IGN;
      ::sigaction(SIGXFSZ, &ignore, nullptr);
    }
  });
}

// Where the symbolic links starting at `file` lead: the file that a result replaces, which need
// not exist yet. A relative link is read from the directory holding it. A chain that does not end
// is left at some link in it, on which `stat` then fails.
std::filesystem::path endOfLinks(std::filesystem::path file) {
  for (int hop = 0; hop < 40; ++hop) {
    struct stat info {};
    if (::lstat(file.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) break;
    std::string link(PATH_MAX, '\0');
    const ssize_t length = ::readlink(file.c_str(), link.data(), link.size());
    if (length <= 0 || static_cast<std::size_t>(length) >= link.size()) break;
    link.resize(static_cast<std::size_t>(length));
    const std::filesystem::path next(link);
    file = next.is_absolute() ? next : file.parent_path() / next;
  }
  return file;
}

// Six letters and digits that no other file in the directory likely ends in: a mix of the
// process, a counter and the clock. Creating the file with O_EXCL makes sure.
std::string uniqueSuffix() {
  static std::atomic<std::uint64_t> counter{0};
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  std::uint64_t mix =
      static_cast<std::uint64_t>(::getpid()) << 40 ^ counter.fetch_add(1) * 0x9e3779b97f4a7c15u ^
      static_cast<std::uint64_t>(now.tv_sec) << 30 ^ static_cast<std::uint64_t>(now.tv_nsec);
  mix = (mix ^ (mix >> 30)) * 0xbf58476d1ce4e5b9u;
  mix = (mix ^ (mix >> 27)) * 0x94d049bb133111ebu;
  mix ^= mix >> 31;
  static constexpr char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::string suffix;
  for (int k = 0; k < 6; ++k, mix /= sizeof digits - 1)
    suffix += digits[mix % (sizeof digits - 1)];
  return suffix;
}

}  // namespace

OutputFile::OutputFile(std::filesystem::path file)
    : file_(std::move(file)), target_(endOfLinks(file_)) {
  installSignalActions();
  struct stat info {};
  errno = 0;
  const bool replaced =
      ::stat(target_.c_str(), &info) == 0 ? S_ISREG(info.st_mode) : errno == ENOENT;
  if (!replaced) {
    // A FIFO or a device takes the text as it comes; a directory, or a name that cannot be
    // reached, fails here with its reason.
    fd_ = ::open(file_.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd_ < 0) failToCreate(file_, errno);
    if (::fstat(fd_, &info) == 0 && !S_ISREG(info.st_mode)) return;
    // A regular file took its place meanwhile: it is replaced after all.
    ::close(std::exchange(fd_, -1));
  }
  createTemporary();
}

void OutputFile::createTemporary() {
  // Room for the dot and the suffix within the longest name a directory takes (NAME_MAX).
  std::string name = target_.filename().string().substr(0, 247);
  ownsPending_ = !pendingTaken.exchange(true);
  for (int attempt = 0;; ++attempt) {
    temporary_ = target_.parent_path() / ("." + name + "." + uniqueSuffix());
    // Armed before the file exists, so that no moment has it without its removal; a path too
    // long for the storage is too long for the system, and the file is never made.
    if (ownsPending_ && temporary_.native().size() < sizeof pendingPath) {
      std::memcpy(pendingPath, temporary_.c_str(), temporary_.native().size() + 1);
      pendingArmed.store(true, std::memory_order_release);
    }
    // 0666 gives the result the mode of any new file there: the umask or the directory's default
    // access control list takes away what it takes away.
    fd_ = ::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd_ >= 0) {
      reserving_ = true;
      return;
    }
    const int error = errno;
    pendingArmed.store(false, std::memory_order_release);
    if (error != EEXIST || attempt == 100) {
      temporary_.clear();
      release();
      failToCreate(file_, error);
    }
  }
}

void OutputFile::release() {
  pendingArmed.store(false, std::memory_order_release);
  if (std::exchange(ownsPending_, false)) pendingTaken.store(false);
}

OutputFile::~OutputFile() {
  if (!finished_) discard();
}

void OutputFile::discard() {
  if (fd_ >= 0) ::close(std::exchange(fd_, -1));
  // Only a temporary file is removed: a FIFO or a device, and the links to it, are the user's.
  if (!temporary_.empty()) ::unlink(temporary_.c_str());
  release();
  finished_ = true;
}

void OutputFile::fail(int error) {
  discard();
  throw UnexpectedFailure("cannot write output file " + file_.string() + ": " +
                          reason(error, "write error"));
}

// The file's room on the disk is reserved ahead of the text, in steps as large as what is written
// already (up to 64 MiB): a write into reserved room skips the bookkeeping of delayed allocation
// page by page, a third of the kernel's time for writing a large output. The first piece goes
// without, so a small output costs no extra call. A file system that cannot reserve, or has no
// room to, just takes the writes as they come; whatever was reserved past the text is given back
// by `finish`.
void OutputFile::reserveFor(std::size_t bytes) {
  if (!reserving_ || written_ == 0 || written_ + bytes <= reserved_) return;
  constexpr std::uint64_t most = std::uint64_t{64} << 20;
  const std::uint64_t start = std::max(reserved_, written_);
  const std::uint64_t length = std::max<std::uint64_t>(bytes, std::min(written_, most));
  reserving_ = ::fallocate(fd_, FALLOC_FL_KEEP_SIZE, static_cast<off_t>(start),
                           static_cast<off_t>(length)) == 0;
  // A refused call may have reserved some of it all the same, which `finish` gives back too.
  reserved_ = start + length;
}

void OutputFile::write(std::string_view text) {
  write(text, {});
}

void OutputFile::write(std::string_view first, std::string_view second) {
  reserveFor(first.size() + second.size());
  written_ += first.size() + second.size();
  while (!first.empty() || !second.empty()) {
    iovec pieces[] = {{const_cast<char*>(first.data()), first.size()},
                      {const_cast<char*>(second.data()), second.size()}};
    const ssize_t written = ::writev(fd_, pieces, 2);
    if (written < 0) {
      if (errno == EINTR) continue;
      fail(errno);
    }
    if (written == 0) fail(0);
    const auto done = static_cast<std::size_t>(written);
    const std::size_t ofFirst = std::min(done, first.size());
    first.remove_prefix(ofFirst);
    second.remove_prefix(done - ofFirst);
  }
}

void OutputFile::finish() {
  // Cutting the file at its own length gives back the room reserved past the text.
  if (reserved_ > written_ && ::ftruncate(fd_, static_cast<off_t>(written_)) != 0) fail(errno);
  if (::close(std::exchange(fd_, -1)) != 0) fail(errno);
  if (!temporary_.empty()) replaceTarget();
  release();
  finished_ = true;
}

// An earlier file is swapped with the result rather than renamed over: on ext4, a rename that
// replaces a file starts writing the new text out to the disk at once (its guard for files
// replaced just before a crash), which holds the compile up for tens of milliseconds a hundred
// megabytes; a swap leaves the writing to the usual background flushing. The earlier file then
// stands at the temporary name, where a signal removes it as it would the temporary file, until
// it is unlinked. Where nothing stands at the name yet, or the file system cannot swap, a plain
// rename does it.
void OutputFile::replaceTarget() {
  if (::renameat2(AT_FDCWD, temporary_.c_str(), AT_FDCWD, target_.c_str(), RENAME_EXCHANGE) != 0) {
    if (::rename(temporary_.c_str(), target_.c_str()) != 0) fail(errno);
    return;
  }
  if (::unlink(temporary_.c_str()) == 0) return;
  // What was swapped out cannot be removed (a directory took the file's place meanwhile): it goes
  // back, and the result fails as a rename over it would, with "Is a directory".
  const int error = errno;
  if (::renameat2(AT_FDCWD, temporary_.c_str(), AT_FDCWD, target_.c_str(), RENAME_EXCHANGE) != 0)
    temporary_.clear();  // the user's, wherever it now stands
  fail(error);
}

namespace {

using assemblyIR::Stretch;
using assemblyIR::TextBuffer;
using assemblyIR::TextSink;

// The stretches of about an eighth of a megabyte of records (half a megabyte or so of text) that
// the threads make one at a time: where each begins among the listing's stretches, and the end.
// Larger batches only hold more text in memory while they wait to be written.
constexpr std::uint64_t batchBytes = std::uint64_t{1} << 17;

std::vector<std::size_t> batchStarts(const std::vector<Stretch>& stretches) {
  std::vector<std::size_t> starts{0};
  std::uint64_t bytes = 0;
  for (std::size_t i = 0; i < stretches.size(); ++i) {
    bytes += stretches[i].bytes();
    if (bytes >= batchBytes && i + 1 < stretches.size()) {
      starts.push_back(i + 1);
      bytes = 0;
    }
  }
  starts.push_back(stretches.size());
  return starts;
}

void writeOnThisThread(std::span<const Stretch> stretches, const TextSink& sink) {
  TextBuffer out(&sink, std::size_t{1} << 20);
  if (char* p = assemblyIR::renderStretches(stretches, out, out.start())) (void)out.flush(p);
}

// Takes the text in two pieces at once, which follow each other: the end of one batch and the
// start of the next. Returns false to stop the writing.
using PiecesSink = std::function<bool(std::string_view, std::string_view)>;

// Batches of text made on several threads and handed to the sink in order by worker 0, which
// makes any batch that nobody has taken yet itself; the others make batches while fewer than
// `ahead` wait to be handed on. With a `unit`, every piece but the last ends where the text
// handed on so far is a whole number of units: the end of a batch waits, in its own buffer,
// to go with the start of the next.
class ParallelText {
 public:
  ParallelText(const std::vector<Stretch>& stretches, std::vector<std::size_t> starts,
               const PiecesSink& sink, unsigned threads, std::size_t unit)
      : stretches_(stretches),
        starts_(std::move(starts)),
        sink_(sink),
        made_(starts_.size() - 1),
        ahead_(2 * static_cast<std::size_t>(threads)),
        unit_(unit) {}

  void worker(unsigned number) {
    if (number != 0) return makeWhileWanted();
    // However the writing ends (every batch handed on, a failed batch, a refusing or throwing
    // sink), the workers still waiting for room are released.
    try {
      handOn();
    } catch (...) {
      halt();
      throw;
    }
    halt();
  }

 private:
  struct Made {
    std::unique_ptr<char[]> text;
    std::size_t size = 0;
    bool large = false;  // grew beyond the usual buffer
    std::exception_ptr failure;
    bool ready = false;
  };
  // Buffers of written batches are used again: a fresh one costs a page fault per page.
  static constexpr std::size_t bufferBytes = 8 * batchBytes;

  std::size_t batches() const { return made_.size(); }

  void makeWhileWanted() {
    for (;;) {
      std::size_t k;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        room_.wait(lock, [&] { return stop_ || next_ >= batches() || next_ < written_ + ahead_; });
        if (stop_ || next_ >= batches()) return;
        k = next_++;
      }
      make(k);
    }
  }

  void make(std::size_t k) {
    Made result;
    try {
      std::unique_ptr<char[]> buffer;
      {
        const std::lock_guard<std::mutex> lock(mutex_);
        if (!spare_.empty()) {
          buffer = std::move(spare_.back());
          spare_.pop_back();
        }
      }
      const std::span<const Stretch> mine(stretches_.data() + starts_[k],
                                          starts_[k + 1] - starts_[k]);
      TextBuffer out(nullptr, bufferBytes, std::move(buffer));
      char* p = assemblyIR::renderStretches(mine, out, out.start());
      result.size = out.text(p).size();
      result.large = out.capacity() > bufferBytes;
      result.text = out.release();
    } catch (...) {
      result.failure = std::current_exception();
    }
    bool awaited;
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      made_[k] = std::move(result);
      made_[k].ready = true;
      awaited = k == written_;
    }
    // Only worker 0 waits for a batch, and only for the next one to hand on.
    if (awaited) ready_.notify_one();
  }

  // The batch `k` once it is made, by this thread when nobody has taken it.
  Made take(std::size_t k) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (next_ == k) {
      ++next_;
      lock.unlock();
      make(k);
      lock.lock();
    }
    ready_.wait(lock, [&] { return made_[k].ready; });
    Made done = std::move(made_[k]);
    written_ = k + 1;
    lock.unlock();
    // Room for one more batch ahead.
    room_.notify_one();
    return done;
  }

  void handOn() {
    Made waiting;  // the batch whose end is still to be handed on
    std::string_view end;
    std::uint64_t handed = 0;
    for (std::size_t k = 0; k < batches(); ++k) {
      Made done = take(k);
      if (done.failure) std::rethrow_exception(done.failure);
      const std::string_view text(done.text.get(), done.size);
      std::string_view now = text;
      if (unit_ != 0 && k + 1 < batches()) {
        // Up to the last whole unit within this batch, if one ends in it.
        const std::uint64_t before = handed + end.size();
        const std::uint64_t whole = (before + text.size()) / unit_ * unit_;
        if (whole > before) now = text.substr(0, static_cast<std::size_t>(whole - before));
      }
      if (!end.empty() || !now.empty()) {
        if (!sink_(end, now)) return halt();
        handed += end.size() + now.size();
      }
      recycle(std::exchange(waiting, std::move(done)));
      end = text.substr(now.size());
    }
    recycle(std::move(waiting));
  }

  // A written batch's buffer, for the next batch to be made.
  void recycle(Made made) {
    if (made.text == nullptr || made.large) return;
    const std::lock_guard<std::mutex> lock(mutex_);
    spare_.push_back(std::move(made.text));
  }

  void halt() {
    const std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
    room_.notify_all();
  }

  const std::vector<Stretch>& stretches_;
  const std::vector<std::size_t> starts_;
  const PiecesSink& sink_;
  std::mutex mutex_;
  std::condition_variable room_;   // for the workers that make batches ahead
  std::condition_variable ready_;  // for worker 0, waiting for the next batch to hand on
  std::vector<Made> made_;
  std::vector<std::unique_ptr<char[]>> spare_;
  std::size_t next_ = 0;     // the first batch nobody has taken
  std::size_t written_ = 0;  // the batches handed to the sink
  bool stop_ = false;
  const std::size_t ahead_;
  const std::size_t unit_;
};

// writeText into `pieces`: the threads' batches in whole units when `unit` is given, the text
// made on this thread a piece at a time.
void writeText(const assemblyIR::Listing& listing, const PiecesSink& pieces, unsigned threads,
               std::size_t unit) {
  const std::vector<Stretch> stretches = assemblyIR::stretchesOf(listing);
  std::vector<std::size_t> starts = batchStarts(stretches);
  if (threads <= 1 || starts.size() <= 2)
    return writeOnThisThread(stretches, [&](std::string_view piece) { return pieces(piece, {}); });
  ParallelText text(stretches, std::move(starts), pieces, threads, unit);
  parallel::onThreads(threads, [&](unsigned worker) { text.worker(worker); });
}

}  // namespace

void writeText(const assemblyIR::Listing& listing, const TextSink& sink, unsigned threads) {
  writeText(
      listing,
      [&sink](std::string_view first, std::string_view second) {
        return (first.empty() || sink(first)) && (second.empty() || sink(second));
      },
      threads, 0);
}

void writeTo(const assemblyIR::Listing& listing, std::ostream& out) {
  writeText(
      listing,
      [&](std::string_view piece) {
        out.write(piece.data(), static_cast<std::streamsize>(piece.size()));
        return static_cast<bool>(out);
      },
      1);
}

// A large output goes into the file in whole units at offsets that are multiples of one (each
// with one call: the end of a batch with the start of the next), which the page cache takes in
// large pages: the file then costs the kernel less to free when it is replaced in its turn.
void writeFile(const assemblyIR::Listing& listing, const std::filesystem::path& file,
               unsigned threads) {
  constexpr std::size_t unit = std::size_t{256} << 10;
  OutputFile out(file);
  writeText(
      listing,
      [&](std::string_view first, std::string_view second) {
        out.write(first, second);
        return true;
      },
      threads, unit);
  out.finish();
}

}  // namespace velk::writer
