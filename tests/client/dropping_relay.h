// A UDP relay on 127.0.0.1 for one sender at a time: what comes to its port goes on to the
// target from a socket of its own, and what the target answers goes back to the latest sender,
// except the first `dropAnswers` answers that `droppable` picks (every answer, when not given),
// which are lost on the way (as a lossy network loses them).
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <thread>
#include <vector>

namespace kvtest {

class DroppingRelay {
public:
    using Picker = std::function<bool(const std::vector<std::uint8_t> &answer)>;
    DroppingRelay(int targetPort, int dropAnswers, Picker droppable = {});
    ~DroppingRelay();
    DroppingRelay(const DroppingRelay &) = delete;
    DroppingRelay &operator=(const DroppingRelay &) = delete;

    int port() const { return port_; }
    int answersDropped() const { return dropped_; }
    int answersPassed() const { return passed_; }
    // Datagrams relayed toward the target.
    int forwarded() const { return forwarded_; }

private:
    void run(int targetPort, int dropAnswers);

    Picker droppable_;

    int listen_ = -1;
    int upstream_ = -1;
    int port_ = 0;
    std::atomic<int> dropped_{0};
    std::atomic<int> passed_{0};
    std::atomic<int> forwarded_{0};
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

} // namespace kvtest
