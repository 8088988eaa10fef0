// The link to the resident library: finding its signature in the vectors, calling by number
// with the arguments in order, detaching, and a call with no library.
#include "platform/link.h"

#include <gtest/gtest.h>

#include "platform/api.h"
#include "tests/support/fake_library.h"

using testing_support::FakeLibrary;
using testing_support::PlaceSignature;
using testing_support::ResetMachine;

namespace {

// The vectors and apiLink outlive a single test, so the machine is reset on both sides of each
// one; otherwise a library or an attached link could carry over.
class LinkTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetMachine(); }
  void TearDown() override { ResetMachine(); }
};

TEST_F(LinkTest, FindsALibraryInAnyOneVectorAndEntersItAtTargetPlusTwo) {
  for (uint8_t v = 0x60; v <= 0x67; ++v) {
    // A fresh machine for each vector, so that the library found in this round cannot be one
    // placed in an earlier round.
    ResetMachine();
    FakeLibrary lib(v, {0x7000, 0x0FF0});
    lib.respond = [](const testing_support::RecordedCall&) { return machine::FarResult{0x1234}; };
    EXPECT_EQ(ApiAttach(), 0x1234) << "vector " << int(v);
    EXPECT_EQ(apiLink.apiPresent, 1);
    EXPECT_EQ(apiLink.apiEntry.segment, 0x7000);
    EXPECT_EQ(apiLink.apiEntry.offset, 0x0FF2);
    ASSERT_EQ(lib.calls.size(), 1u);
    EXPECT_EQ(lib.calls[0].op, Op::LibOpen);  // LibOpen
    EXPECT_EQ(lib.calls[0].cx, 2);
    EXPECT_TRUE(lib.calls[0].args.empty());
  }
}

TEST_F(LinkTest, FirstMatchingVectorWins) {
  // The library at the higher vector is installed first, so a win for 0x61 comes from the search
  // order and not from the order of installation.
  FakeLibrary late(0x65, {0x7000, 0x0000});
  FakeLibrary early(0x61, {0x6000, 0x0000});
  ApiAttach();
  EXPECT_EQ(apiLink.apiEntry.segment, 0x6000);
  EXPECT_EQ(early.calls.size(), 1u);
  EXPECT_TRUE(late.calls.empty());
}

TEST_F(LinkTest, SignaturesThatDoNotMatch) {
  // Both vectors lie in the searched range 0x60 to 0x67, so it is the comparison that has to
  // reject them.
  PlaceSignature(0x60, {0x5000, 0}, 0x0C);  // the name with a wrong length byte
  PlaceSignature(0x62, {0x5100, 0}, 0x00);
  // 0x61, 0x63..0x67 hold 0000:0000 and are compared like any other vector.
  EXPECT_EQ(ApiAttach(), kApiNotFound);
  EXPECT_EQ(apiLink.apiPresent, 0);
}

TEST_F(LinkTest, OffsetsWrapWithinTheSegment) {
  // Target 8000:FFF8: the signature at +4 lies at 8000:FFFC.. and wraps to 8000:0000.
  FakeLibrary lib(0x60, {0x8000, 0xFFF8});
  EXPECT_EQ(apiLink.apiPresent, 0);
  ApiAttach();
  EXPECT_EQ(apiLink.apiEntry.offset, 0xFFFA);
  EXPECT_EQ(lib.calls.size(), 1u);
}

TEST_F(LinkTest, OperationsPassNumberAndArgumentsInListedOrder) {
  FakeLibrary lib;
  ApiAttach();
  Rect r{};
  RctSetRectangle(&r, 1, -2, 3, 4);
  // Starts nonzero so that the 0 expected at the end must have been written during the call.
  ErrorWord status = 7;
  WinRestoreBits(9, -5, 6, &status);
  ASSERT_EQ(lib.calls.size(), 3u);
  const auto& set = lib.calls[1];
  EXPECT_EQ(set.op, Op::RctSetRectangle);
  ASSERT_EQ(set.args.size(), 5u);
  EXPECT_EQ(set.Pointer(0), &r);
  EXPECT_EQ(set.Word(1), 1);
  // -2 as a 16-bit word is 0x10000 - 2 = 0xFFFE.
  EXPECT_EQ(set.Word(2), 0xFFFE);
  const auto& restore = lib.calls[2];
  EXPECT_EQ(restore.op, Op::WinRestoreBits);
  EXPECT_EQ(restore.Word(0), 9);
  EXPECT_EQ(restore.Pointer(3), &status);
  EXPECT_EQ(status, 0);
}

TEST_F(LinkTest, EveryNumberedEntryCarriesItsNumber) {
  FakeLibrary lib;
  ApiAttach();
  for (size_t i = 0; i < apiEntries.size(); ++i) apiEntries[i]({});
  // One LibOpen and 200 entries. Index i + 1 below skips LibOpen, and the numbers start at 3, so
  // entry 0 carries 3 and entry 199 carries 202.
  ASSERT_EQ(lib.calls.size(), 201u);
  for (size_t i = 0; i < apiEntries.size(); ++i)
    EXPECT_EQ(static_cast<size_t>(lib.calls[i + 1].op), 3 + i);
}

TEST_F(LinkTest, DetachClosesOnceAndLeavesTheLinkDetached) {
  FakeLibrary lib;
  ApiAttach();
  ApiDetach();
  // The second detach must send no further LibClose.
  ApiDetach();
  EXPECT_EQ(lib.Ops(), (std::vector<Op>{Op::LibOpen, Op::LibClose}));
  EXPECT_EQ(apiLink.apiPresent, 0);
}

using LinkDeathTest = LinkTest;

TEST_F(LinkDeathTest, CallWithoutLibraryEndsWith255) {
  EXPECT_EQ(ApiAttach(), kApiNotFound);
  // EXPECT_EXIT runs the call in a child process, so the exit does not end the test program.
  EXPECT_EXIT(WinGetActiveWindow(), ::testing::ExitedWithCode(255), "");
}

TEST_F(LinkDeathTest, CallAfterDetachEndsWith255) {
  FakeLibrary lib;
  ApiAttach();
  ApiDetach();
  ApiDetach();
  EXPECT_EXIT(FntLineHeight(), ::testing::ExitedWithCode(255), "");
}

}  // namespace
