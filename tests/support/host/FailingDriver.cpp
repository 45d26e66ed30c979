/*
 * Makes database failures happen on command. The constructor registers a connection wrapper with
 * the db layer, so each connection opened after that is wrapped in a FailingConnection. The public
 * methods only change the shared State. The wrapped connections read that State under its mutex on
 * each statement and commit, so a change also affects connections that are already open. Each
 * connection holds a shared_ptr to the State, so the State outlives the driver for any connection
 * still open.
 */
#include "tests/support/host/FailingDriver.h"

#include <mutex>

#include "platform/db/Driver.h"

namespace th::test {

// Shared by the driver and every connection it wraps; each field is read and written under m.
struct FailingDriver::State {
  std::mutex m;
  bool all = false;
  std::string fragment, message;
  int times = 0;  // of fragment; 0: until healed
  bool loseCommit = false;
  std::string failFrom, killAt;
  bool killAfterCommit = false;
  int failures = 0;
  std::function<void()> whileFailing;
};

namespace {

class FailingConnection final : public th::db::Connection {
 public:
  FailingConnection(std::unique_ptr<th::db::Connection> inner, std::shared_ptr<FailingDriver::State> s)
      : inner_(std::move(inner)), s_(std::move(s)) {}
  const char* driver() const override { return inner_->driver(); }
  th::db::ResultSet run(const std::string& sql, const std::vector<th::db::Value>& params, bool wantRows) override {
    {
      std::lock_guard<std::mutex> g(s_->m);
      // killAt is checked first, so it takes precedence over every failure rule, and it fires
      // once: it is cleared before Killed is thrown.
      if (!s_->killAt.empty() && sql.find(s_->killAt) != std::string::npos) {
        s_->killAt.clear();
        throw FailingDriver::Killed{};
      }
      // The statement that matches failFrom fails itself, and all then stays set until heal().
      if (!s_->failFrom.empty() && sql.find(s_->failFrom) != std::string::npos) s_->all = true;
      if (s_->all) fail("disk I/O error");
      if (!s_->fragment.empty() && sql.find(s_->fragment) != std::string::npos) {
        const std::string message = s_->message;
        // The countdown only runs when times is above 0. With times 2, the first match leaves 1
        // and fails, and the second leaves 0, clears the fragment and fails, so the third runs.
        // With times 0 it never counts down.
        if (s_->times > 0 && --s_->times == 0) s_->fragment.clear();
        // fail() is called with m still held, so a whileFailing action runs under the lock and
        // must not call this driver's methods, which lock the same non-recursive mutex.
        fail(message);
      }
    }
    return inner_->run(sql, params, wantRows);
  }
  void begin() override { inner_->begin(); }
  void commit() override {
    // The real commit happens first, so its work is durable whether Killed or a lost answer
    // follows. If both flags are set, Killed wins and loseCommit is left for the next commit.
    inner_->commit();
    std::lock_guard<std::mutex> g(s_->m);
    if (s_->killAfterCommit) {
      s_->killAfterCommit = false;
      throw FailingDriver::Killed{};
    }
    if (s_->loseCommit) {
      s_->loseCommit = false;
      fail("connection lost");
    }
  }
  void rollback() override { inner_->rollback(); }

 private:
  [[noreturn]] void fail(const std::string& message) {
    // Counts refused statements and lost commit answers; kills are not counted.
    ++s_->failures;
    if (s_->whileFailing) s_->whileFailing();
    throw th::db::DbError("embedded database: " + message);
  }
  std::unique_ptr<th::db::Connection> inner_;
  std::shared_ptr<FailingDriver::State> s_;
};

}  // namespace

FailingDriver::FailingDriver() : state_(std::make_shared<State>()) {
  std::weak_ptr<State> weak = state_;
  th::db::setConnectionWrapper([weak](std::unique_ptr<th::db::Connection> c) -> std::unique_ptr<th::db::Connection> {
    auto s = weak.lock();
    // Once the driver's State is gone, new connections come back unwrapped.
    if (!s) return c;
    return std::make_unique<FailingConnection>(std::move(c), s);
  });
}

// Only new connections are affected; those already wrapped keep reading the shared State.
FailingDriver::~FailingDriver() { th::db::setConnectionWrapper(nullptr); }

void FailingDriver::failAll() {
  std::lock_guard<std::mutex> g(state_->m);
  state_->all = true;
}

// There is one fragment rule at a time: a second call replaces the first and its remaining count.
void FailingDriver::failWhen(const std::string& fragment, int times, const std::string& message) {
  std::lock_guard<std::mutex> g(state_->m);
  state_->fragment = fragment;
  state_->times = times;
  state_->message = message;
}

void FailingDriver::whileFailing(std::function<void()> act) {
  std::lock_guard<std::mutex> g(state_->m);
  state_->whileFailing = std::move(act);
}

void FailingDriver::loseNextCommitAnswer() {
  std::lock_guard<std::mutex> g(state_->m);
  state_->loseCommit = true;
}

void FailingDriver::failFrom(const std::string& fragment) {
  std::lock_guard<std::mutex> g(state_->m);
  state_->failFrom = fragment;
}

void FailingDriver::killAt(const std::string& fragment) {
  std::lock_guard<std::mutex> g(state_->m);
  state_->killAt = fragment;
}

void FailingDriver::killAfterNextCommit() {
  std::lock_guard<std::mutex> g(state_->m);
  state_->killAfterCommit = true;
}

// The whileFailing action, the message and the failure count are kept.
void FailingDriver::heal() {
  std::lock_guard<std::mutex> g(state_->m);
  state_->failFrom.clear();
  state_->killAt.clear();
  state_->killAfterCommit = false;
  state_->all = false;
  state_->fragment.clear();
  state_->loseCommit = false;
}

int FailingDriver::failures() const {
  std::lock_guard<std::mutex> g(state_->m);
  return state_->failures;
}

}  // namespace th::test
