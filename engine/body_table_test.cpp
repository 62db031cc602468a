/*
 * Checks how the body table grows, resets and reaches its limit, and how the mass and volume
 * totals come out of it. Tests fill a table through Append, pass it to ComputeMassCenter and
 * ComputeVolumeCenter, and compare the fields of a CalcTotals that starts at zero. Failures are
 * caught as Error, and the fields left behind then show how far the sum had come.
 */
#include "engine/body_table.h"

#include <functional>
#include <limits>

#include "base/error.h"
#include "gtest/gtest.h"

namespace tarvenholm {
namespace {

BodyRecord Record(double x, double y, double z, double volume, double mass) {
  BodyRecord record;
  record.Centroid = {x, y, z};
  record.Volume = volume;
  record.Mass = mass;
  return record;
}

// Keeps the order the table needs: GrowIfNeeded makes the room that Write then relies on at index
// Count.
void Append(BodyTable& table, const BodyRecord& record) {
  table.GrowIfNeeded();
  table.Write(record);
}

// Runs the step and checks both the kind and the cause of its error. ADD_FAILURE does not leave
// the function, so a test goes on to its later checks; an exception of another type is not caught
// here.
void ExpectFloatError(FloatCause cause, const std::function<void()>& step) {
  try {
    step();
    ADD_FAILURE() << "no floating-point error";
  } catch (const Error& e) {
    EXPECT_EQ(ErrorKind::kFloatingPoint, e.kind());
    EXPECT_EQ(cause, e.cause());
  }
}

// Mass centre X is (0 x 6 + 0.5 x 2) / 8 = 0.125. The volume weights are 0.001 x 1000 = 1 and
// 0.003 x 1000 = 3, so volume centre X is (0 x 1 + 0.5 x 3) / 4 = 0.375.
TEST(BodyTableTest, TwoRecordsGiveExactTotals) {
  BodyTable table;
  Append(table, Record(0, 0, 0, 0.001, 6.0));
  Append(table, Record(0.5, 0.25, -1.0, 0.003, 2.0));
  CalcTotals totals;
  ComputeMassCenter(table, totals);
  ComputeVolumeCenter(table, totals);
  EXPECT_EQ(8.0, totals.TotalMass);
  // Only ComputeMassCenter adds to TotalVolume; the volume centre uses its own sum of weights, so
  // running both does not count a volume twice.
  EXPECT_EQ(0.004, totals.TotalVolume);
  EXPECT_EQ(0.125, totals.MassCenter.X);
  EXPECT_EQ(0.0625, totals.MassCenter.Y);
  EXPECT_EQ(-0.25, totals.MassCenter.Z);
  EXPECT_EQ(0.375, totals.VolumeCenter.X);
  EXPECT_EQ(0.1875, totals.VolumeCenter.Y);
  EXPECT_EQ(-0.75, totals.VolumeCenter.Z);
}

TEST(BodyTableTest, SumsInTableOrderAsTheHostArithmeticDoes) {
  // Each sum is rounded before the next record is added: 1 + 1e16 loses the
  // 1, so the order of the records shows in the last bits.
  BodyTable table;
  Append(table, Record(1, 0, 0, 1e16, 1));
  Append(table, Record(1, 0, 0, 1, 1));
  Append(table, Record(1, 0, 0, -1e16, 1));
  CalcTotals totals;
  ComputeMassCenter(table, totals);
  EXPECT_EQ(0.0, totals.TotalVolume);  // (1e16 + 1) - 1e16, rounded
  EXPECT_EQ(3.0, totals.TotalMass);
}

// Scaling by the weight and dividing by it again may each round, so the centres are compared
// within a few units in the last place.
TEST(BodyTableTest, SingleRecordCentresAreItsCentroid) {
  BodyTable table;
  Append(table, Record(0.1, -0.2, 0.3, 0.007, 3.3));
  CalcTotals totals;
  ComputeMassCenter(table, totals);
  ComputeVolumeCenter(table, totals);
  EXPECT_DOUBLE_EQ(0.1, totals.MassCenter.X);
  EXPECT_DOUBLE_EQ(-0.2, totals.MassCenter.Y);
  EXPECT_DOUBLE_EQ(0.3, totals.MassCenter.Z);
  EXPECT_DOUBLE_EQ(0.1, totals.VolumeCenter.X);
  EXPECT_DOUBLE_EQ(-0.2, totals.VolumeCenter.Y);
  EXPECT_DOUBLE_EQ(0.3, totals.VolumeCenter.Z);
}

TEST(BodyTableTest, EmptyTableFailsAtTheMassDivision) {
  BodyTable table;
  CalcTotals totals;
  try {
    // With no records the division is 0 / 0, which counts as an invalid operation and not as a
    // division by zero.
    ComputeMassCenter(table, totals);
    FAIL();
  } catch (const Error& e) {
    EXPECT_EQ(ErrorKind::kFloatingPoint, e.kind());
    EXPECT_EQ(FloatCause::kInvalid, e.cause());
    EXPECT_STREQ("Floating-point error: invalid operation.", e.what());
  }
  ExpectFloatError(FloatCause::kInvalid,
                   [&] { ComputeVolumeCenter(table, totals); });
}

TEST(BodyTableTest, MasslessRecordsCountTowardsVolumeOnly) {
  BodyTable table;
  Append(table, Record(2, 4, 6, 0.5, 0));
  Append(table, Record(1, 1, 1, 0.25, 1.0));
  CalcTotals totals;
  ComputeMassCenter(table, totals);
  ComputeVolumeCenter(table, totals);
  EXPECT_EQ(1.0, totals.TotalMass);
  EXPECT_EQ(0.75, totals.TotalVolume);
  EXPECT_EQ(1.0, totals.MassCenter.X);
  // The weights are 500 and 250, so X is (2 x 500 + 1 x 250) / 750.
  EXPECT_EQ(1250.0 / 750.0, totals.VolumeCenter.X);

  BodyTable massless;
  Append(massless, Record(2, 4, 6, 0.5, 0));
  CalcTotals zero;
  ExpectFloatError(FloatCause::kInvalid,
                   [&] { ComputeMassCenter(massless, zero); });
  // The volume was added before the division by a zero mass failed, so it stays.
  EXPECT_EQ(0.5, zero.TotalVolume);
}

TEST(BodyTableTest, VolumeCentreFailsOnZeroWeights) {
  BodyTable table;
  // A volume of 0 makes the only weight 0 and the volume centre 0 / 0, while the mass of 1 still
  // gives a mass centre.
  Append(table, Record(2, 4, 6, 0, 1.0));
  CalcTotals totals;
  ComputeMassCenter(table, totals);
  EXPECT_EQ(2.0, totals.MassCenter.X);
  ExpectFloatError(FloatCause::kInvalid,
                   [&] { ComputeVolumeCenter(table, totals); });
}

TEST(BodyTableTest, FailedStepKeepsWhatWasAddedBefore) {
  BodyTable table;
  Append(table, Record(1, 2, 3, 0.5, 1.0));
  // 1e300 x 1e10 is 1e310, beyond the largest double of about 1.8e308.
  Append(table, Record(1e300, 0, 0, 0.25, 1e10));
  Append(table, Record(5, 5, 5, 8.0, 8.0));
  CalcTotals totals;
  // The second record's mass and volume are added, then scaling its
  // centroid overflows: the third record is never reached.
  ExpectFloatError(FloatCause::kOverflow,
                   [&] { ComputeMassCenter(table, totals); });
  EXPECT_EQ(1e10 + 1.0, totals.TotalMass);
  EXPECT_EQ(0.75, totals.TotalVolume);
  // These are the first record's centroid times its mass of 1; the division by TotalMass was not
  // reached.
  EXPECT_EQ(1.0, totals.MassCenter.X);
  EXPECT_EQ(2.0, totals.MassCenter.Y);
  EXPECT_EQ(3.0, totals.MassCenter.Z);
}

TEST(BodyTableTest, NonFiniteValueIsAnInvalidOperation) {
  BodyTable table;
  Append(table, Record(1, 2, 3, 0.5, std::numeric_limits<double>::quiet_NaN()));
  CalcTotals totals;
  ExpectFloatError(FloatCause::kInvalid,
                   [&] { ComputeMassCenter(table, totals); });
  // The error comes before the sum is stored, so the NaN does not enter the total.
  EXPECT_EQ(0.0, totals.TotalMass);
}

// Totals are not cleared between runs: the mass becomes 4 + 4 and the volume 0.5 + 0.5. Fresh
// results need a fresh CalcTotals.
TEST(BodyTableTest, ComputingTwiceAddsTheTableAgain) {
  BodyTable table;
  Append(table, Record(1, 2, 3, 0.5, 4.0));
  CalcTotals totals;
  ComputeMassCenter(table, totals);
  ComputeMassCenter(table, totals);
  EXPECT_EQ(8.0, totals.TotalMass);
  EXPECT_EQ(1.0, totals.TotalVolume);
}

TEST(VectorTest, StepsRunInOrderAndStopAtTheFailingOne) {
  Vector3 v{1, 1e300, 3};
  // X is already scaled when Y overflows, and Y keeps its old value.
  ExpectFloatError(FloatCause::kOverflow, [&] { ScaleVector(v, 1e10); });
  EXPECT_EQ(1e10, v.X);
  EXPECT_EQ(1e300, v.Y);

  Vector3 d{1, 0, 2};
  // The first component decides the cause: 1 / 0 is a division by zero, 0 / 0 an invalid
  // operation.
  ExpectFloatError(FloatCause::kDivideByZero, [&] { DivideVector(d, 0); });
  ExpectFloatError(FloatCause::kInvalid, [&] {
    Vector3 z{0, 1, 2};
    DivideVector(z, 0);
  });

  // A true division: 7 / 10 is 0.7, where 7 * (1 / 10) is one bit above.
  Vector3 q{7.0, 0, 0};
  DivideVector(q, 10.0);
  EXPECT_EQ(0.7, q.X);

  Vector3 a{1, 2, 3};
  AddVector(a, Vector3{0.5, -2, 1e308});
  EXPECT_EQ(1.5, a.X);
  EXPECT_EQ(0.0, a.Y);
  EXPECT_EQ(1e308, a.Z);
}

TEST(BodyTableTest, GrowsBy50WhenTheNextRecordNeedsIt) {
  struct Case {
    int records;
    int capacity;
  };
  // Growth happens on the append that finds Count at a multiple of 50, so 50 records still fit in
  // 50 and the 51st makes it 100.
  const Case kCases[] = {{0, 50},    {1, 50},    {50, 50},  {51, 100},
                         {100, 100}, {101, 150}, {151, 200}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.records);
    BodyTable table;
    for (int i = 0; i < c.records; ++i) Append(table, Record(i, 0, 0, i, i));
    EXPECT_EQ(c.capacity, table.Capacity());
    EXPECT_EQ(c.records, table.Count());
    for (int16_t i = 0; i < table.Count(); ++i) {
      EXPECT_EQ(i, table.At(i).Centroid.X);
      EXPECT_EQ(i, table.At(i).Mass);
    }
  }
}

TEST(BodyTableTest, ResetDiscardsRecords) {
  BodyTable table;
  // 120 records bring Capacity to 150, so the check for 50 shows that Reset also takes the growth
  // back.
  for (int i = 0; i < 120; ++i) Append(table, Record(i, 0, 0, 1, 1));
  table.Reset();
  EXPECT_EQ(50, table.Capacity());
  EXPECT_EQ(0, table.Count());
  try {
    table.At(0);
    FAIL();
  } catch (const Error& e) {
    EXPECT_EQ(ErrorKind::kSubscript, e.kind());
    EXPECT_STREQ(
        "Subscript out of range: index 0 of the body table, which holds 0 "
        "elements.",
        e.what());
  }
}

TEST(BodyTableTest, The32751stRecordRaisesOverflow) {
  BodyTable table;
  // 32,750 is 655 steps of 50; one more step would give 32,800, above the 16-bit maximum of
  // 32,767.
  for (int i = 0; i < 32750; ++i) Append(table, Record(i, 0, 0, 1, 1));
  EXPECT_EQ(32750, table.Count());
  EXPECT_EQ(32750, table.Capacity());
  try {
    table.GrowIfNeeded();
    FAIL();
  } catch (const Error& e) {
    EXPECT_EQ(ErrorKind::kOverflow, e.kind());
    EXPECT_STREQ(
        "Overflow while adding a record to the body table: the body limit "
        "of 32,750 was reached.",
        e.what());
  }
  EXPECT_EQ(32750, table.Count());
  EXPECT_EQ(32750, table.Capacity());
  EXPECT_EQ(32749, table.At(32749).Centroid.X);
}

}  // namespace
}  // namespace tarvenholm
