#include "host/common/real_time.h"

namespace host {
namespace {

struct Entered {
    explicit Entered(bool& flag) : flag_(flag) { flag_ = true; }
    ~Entered() { flag_ = false; }
    bool& flag_;
};

}  // namespace

void TypeAhead::Idle() {
    if (inPlayer_ || player_.EventsLeft() == 0) return;
    Entered entered(inPlayer_);
    player_.Idle();
}

void TypeAhead::Poll() {
    if (inPlayer_ || player_.EventsLeft() == 0) return;
    Entered entered(inPlayer_);
    player_.Poll();
}

}  // namespace host
