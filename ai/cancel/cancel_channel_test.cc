// The run's cancel channel: the first reason wins, a sender that goes
// without a reason reads as "cancelled", and waiters hear of each change.
#include "ai/cancel/cancel_channel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace mor::ai {
namespace {

TEST(CancelChannel, HoldsNoReasonAtFirst) {
  CancelChannel channel = make_cancel_channel();
  EXPECT_EQ(channel.receiver.reason(), std::nullopt);
}

TEST(CancelChannel, TheFirstReasonWins) {
  CancelChannel channel = make_cancel_channel();
  EXPECT_TRUE(channel.sender->send("connection_removed"));
  EXPECT_FALSE(channel.sender->send("quit"));
  EXPECT_EQ(channel.receiver.reason(), "connection_removed");
  // Runs the sender's destructor, which sets sender_gone. reason() looks at the stored word before
  // that flag, so the word stays.
  channel.sender.reset();
  EXPECT_EQ(channel.receiver.reason(), "connection_removed") << "a sender that goes keeps the reason it sent";
}

TEST(CancelChannel, ASenderGoneWithoutAReasonReadsAsCancelled) {
  CancelChannel channel = make_cancel_channel();
  // The copy brings the share count to 2. The first reset leaves 1 and the destructor has not run;
  // the second brings it to 0.
  auto share = channel.sender;
  channel.sender.reset();
  EXPECT_EQ(channel.receiver.reason(), std::nullopt) << "one share is left";
  share.reset();
  EXPECT_EQ(channel.receiver.reason(), "cancelled");
}

TEST(CancelChannel, AWaiterHearsOfTheReasonAndOfTheSenderGoing) {
  CancelChannel channel = make_cancel_channel();
  int woken = 0;
  CancelSubscription subscription = channel.receiver.subscribe([&] { ++woken; });
  EXPECT_EQ(woken, 0);
  channel.sender->send("quit");
  EXPECT_EQ(woken, 1);
  // send returns false before it copies the waiters, so the callback is not called again.
  channel.sender->send("key_removed");
  EXPECT_EQ(woken, 1) << "a dropped reason changes nothing";
}

TEST(CancelChannel, AWaiterComingLateIsWokenAtOnce) {
  CancelChannel channel = make_cancel_channel();
  channel.sender.reset();
  int woken = 0;
  // No send came before, only sender_gone is set. subscribe takes that as a change already made
  // and calls the callback itself before it returns.
  CancelSubscription subscription = channel.receiver.subscribe([&] { ++woken; });
  EXPECT_EQ(woken, 1);
}

TEST(CancelChannel, AnEndedSubscriptionHearsNothing) {
  CancelChannel channel = make_cancel_channel();
  int woken = 0;
  CancelSubscription subscription = channel.receiver.subscribe([&] { ++woken; });
  // Takes the waiter out of the list, so the send below copies an empty one. The reset in the
  // destructor then finds no state and does nothing.
  subscription.reset();
  channel.sender->send("quit");
  EXPECT_EQ(woken, 0);
}

TEST(CancelChannel, SendersOnManyThreadsAgreeOnOneReason) {
  CancelChannel channel = make_cancel_channel();
  // Atomic because four threads add to it. The test for a set reason and the write of it share one
  // lock, so one send returns true and three return false.
  std::atomic<int> taken{0};
  std::vector<std::thread> senders;
  const char* reasons[] = {"quit", "key_removed", "connection_removed", "check_failed"};
  for (const char* reason : reasons)
    senders.emplace_back([&, reason] { taken += channel.sender->send(reason) ? 1 : 0; });
  // The locals are captured by reference, so the threads must end before the values are read and
  // the test returns.
  for (auto& t : senders) t.join();
  EXPECT_EQ(taken.load(), 1);
  EXPECT_NE(channel.receiver.reason(), std::nullopt);
}

}  // namespace
}  // namespace mor::ai
