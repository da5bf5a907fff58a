#include "mem/pages.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace mem {
namespace {

// The bytes i of a test pattern.
char PatternByte(std::size_t i) { return static_cast<char>('a' + i % 23); }

// Growing from a few bytes past several huge pages, by pieces of every size,
// keeps every byte; moving and handing over keep them too.
TEST(GrowingBlockTest, KeepsItsBytesAcrossGrowthMovesAndHandOver) {
  GrowingBlock block;
  EXPECT_EQ(block.view(), "");
  std::size_t piece = 1;
  while (block.size() < 3 * kHugePage + 12345) {
    std::string bytes;
    for (std::size_t i = 0; i < piece; ++i) bytes += PatternByte(block.size() + i);
    block.Append(bytes);
    piece = piece * 3 + 1;
    if (piece > kHugePage) piece = 777;
  }
  const std::size_t size = block.size();
  for (std::size_t i = 0; i < size; i += 4093) ASSERT_EQ(block.view()[i], PatternByte(i)) << i;

  GrowingBlock moved(std::move(block));
  EXPECT_EQ(block.size(), 0u);
  EXPECT_EQ(moved.size(), size);
  EXPECT_EQ(moved.view().back(), PatternByte(size - 1));

  GrowingBlock small;
  small.Append("small");
  small = std::move(moved);  // frees the small block
  EXPECT_EQ(small.size(), size);

  small.Truncate(10);
  EXPECT_EQ(small.view(), std::string_view("abcdefghij"));
  const auto [data, mapped] = small.Release();
  EXPECT_NE(mapped, 0u);
  EXPECT_EQ(small.size(), 0u);
  GrowingBlock::Free(data, mapped);
}

// Discarded pages read as zeros; bytes outside whole huge pages, and a
// malloc'd block, keep theirs.
TEST(GrowingBlockTest, DiscardsOnlyWholeHugePagesOfAMapping) {
  GrowingBlock block;
  block.Append(std::string(3 * kHugePage + 100, 'x'));
  block.DiscardPages(1, 2 * kHugePage + 5);  // only the second huge page lies wholly inside
  EXPECT_EQ(block.view()[0], 'x');
  EXPECT_EQ(block.view()[kHugePage - 1], 'x');
  EXPECT_EQ(block.view()[kHugePage], '\0');
  EXPECT_EQ(block.view()[2 * kHugePage - 1], '\0');
  EXPECT_EQ(block.view()[2 * kHugePage], 'x');
  block.DiscardPages(0, block.size() + kHugePage);  // the size bounds it
  EXPECT_EQ(block.view()[0], '\0');
  EXPECT_EQ(block.view()[3 * kHugePage + 99], 'x');

  GrowingBlock small;
  small.Append(std::string(1000, 'y'));
  small.DiscardPages(0, 1000);
  EXPECT_EQ(small.view(), std::string(1000, 'y'));
}

TEST(GrowingBlockTest, SmallBlocksShrinkToFit) {
  GrowingBlock block;
  block.Append("abc");
  block.ShrinkToFit();
  EXPECT_EQ(block.view(), "abc");
  block.Append("def");
  EXPECT_EQ(block.view(), "abcdef");
}

}  // namespace
}  // namespace mem
