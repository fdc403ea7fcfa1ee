/*
 * Checks that dereferencing an empty checked_pointer or checked_autoclean_pointer throws an error,
 * and which of the two deletes its object. The null accesses whose error is caught share one check
 * of codes and message. Ownership is read from a counter in the test, which each destroyed Counted
 * raises.
 */
#include "core/checked_pointer"

#include <gtest/gtest.h>

#include <memory>
#include <regex>

namespace {

struct Base {
  virtual ~Base() = default;
  int value = 7;
};

// Counts its destructions so that deletion through the base is visible.
struct Counted : Base {
  explicit Counted(int* deleted) : deleted_(deleted) {}
  ~Counted() override { ++*deleted_; }
  // Not owned: the int must outlive the object, as the destructor writes through it.
  int* deleted_;
};

void expect_null_use(const error& e) {
  EXPECT_EQ(3, e.getClass());
  EXPECT_EQ(1, e.getRetry());
  EXPECT_EQ(0, e.getSystemState());
  EXPECT_EQ(3, e.getSupport());
  // regex_match needs the whole message to fit; the line number is left open, so moving code in
  // the checked header does not break the test.
  EXPECT_TRUE(std::regex_match(e.getMessages().back(),
                               std::regex("Try of use NULL pointer: \\.\\./core/checked_pointer:[0-9]+")))
      << e.getMessages().back();
}

TEST(CheckedPointerTest, AccessThroughAnEmptyPointerIsAnInternalError) {
  checked_pointer<Base> empty;
  std::string arrow_message;
  try {
    (void)empty->value;
    FAIL() << "no error";
  } catch (error& e) {
    // Has to come before pushMessage, which raises the system state from the 0 expected here to 1.
    expect_null_use(e);
    arrow_message = e.getMessages().back();
    // A catcher that adds context fills the system state and keeps the class.
    e.pushMessage(4, 1, 1, 2);
    EXPECT_EQ(3, e.getClass());
    EXPECT_EQ(1, e.getSystemState());
  }
  try {
    (void)*empty;
    FAIL() << "no error";
  } catch (const error& e) {
    expect_null_use(e);
    // Each access names its own check.
    EXPECT_NE(arrow_message, e.getMessages().back());
  }
}

TEST(CheckedPointerTest, CopiesShareTheObjectAndNoneDeletesIt) {
  int deleted = 0;
  const auto owner = std::make_unique<Counted>(&deleted);
  checked_pointer<Base> holder(owner.get());
  {
    checked_pointer<Base> copy = holder;
    EXPECT_EQ(holder.get(), copy.get());
    EXPECT_EQ(7, copy->value);
  }
  EXPECT_EQ(0, deleted);

  // Pointing a holder elsewhere leaves the object to its owner.
  checked_pointer<Base> copy = holder;
  holder = nullptr;
  EXPECT_EQ(0, deleted);
  EXPECT_EQ(7, copy->value);
  EXPECT_EQ(nullptr, holder.get());
  EXPECT_THROW((void)holder->value, error);
}

TEST(CheckedPointerTest, AutocleanPointerDeletesOnResetAndDestruction) {
  int deleted = 0;
  {
    checked_autoclean_pointer<Base> holder(new Counted(&deleted));
    EXPECT_TRUE(holder.holds());
    holder.reset(new Counted(&deleted));
    // Only the first object is gone; the holder now owns the second.
    EXPECT_EQ(1, deleted);
    EXPECT_EQ(7, (*holder).value);
    // Ownership moves in from the unique_ptr: the second object goes here and the third with the
    // scope, giving 2 and then 3.
    holder.reset(std::unique_ptr<Base>(std::make_unique<Counted>(&deleted)));
    EXPECT_EQ(2, deleted);
  }
  EXPECT_EQ(3, deleted);

  checked_autoclean_pointer<Base> empty;
  EXPECT_FALSE(empty.holds());
  try {
    (void)empty->value;
    FAIL() << "no error";
  } catch (const error& e) {
    expect_null_use(e);
  }
  static_assert(!std::is_copy_constructible_v<checked_autoclean_pointer<Base>>);
  static_assert(!std::is_copy_assignable_v<checked_autoclean_pointer<Base>>);
}

}  // namespace
