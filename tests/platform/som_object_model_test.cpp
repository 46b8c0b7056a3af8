// The object model as a class library uses it: a small family of classes declared through the
// same calls a module's class-creation functions make.
#include "platform/som.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// ---- A class family: M_Animal (metaclass), Animal, Dog (overrides speak, adds fetch) ----------

struct M_Animal : SOMClass {};
struct Animal : SOMObject {};
struct Dog : Animal {};

struct AnimalData {
  unsigned legs;
};
struct DogData {
  char name[8];
};

typedef const char* somTP_Animal_speak(Animal* somSelf);
typedef somTP_Animal_speak* somTD_Animal_speak;
typedef unsigned somTP_Animal_legs(Animal* somSelf);
typedef somTP_Animal_legs* somTD_Animal_legs;
typedef const char* somTP_Dog_fetch(Dog* somSelf, int times);
typedef somTP_Dog_fetch* somTD_Dog_fetch;
typedef int somTP_M_Animal_kingdom(M_Animal* somSelf);
typedef somTP_M_Animal_kingdom* somTD_M_Animal_kingdom;

struct {
  SOMClass* classObject;
  somMToken kingdom;
} M_AnimalClassData;
struct {
  somMethodTabs parentMtab;
  somDToken instanceDataToken;
} M_AnimalCClassData;
struct {
  SOMClass* classObject;
  somMToken speak;
  somMToken legs;
} AnimalClassData;
struct {
  somMethodTabs parentMtab;
  somDToken instanceDataToken;
} AnimalCClassData;
struct {
  SOMClass* classObject;
  somMToken fetch;
} DogClassData;
struct {
  somMethodTabs parentMtab;
  somDToken instanceDataToken;
} DogCClassData;

int M_Animal_kingdom(M_Animal*) { return 7; }

void Animal_somInit(SOMObject* somSelf) {
  static_cast<AnimalData*>(somDataResolve(somSelf, AnimalCClassData.instanceDataToken))->legs = 4;
  SOM_ParentNumResolve(SOMObject, 1, AnimalCClassData.parentMtab, somInit)(somSelf);
}
const char* Animal_speak(Animal*) { return "..."; }
unsigned Animal_legs(Animal* somSelf) {
  return static_cast<AnimalData*>(somDataResolve(somSelf, AnimalCClassData.instanceDataToken))
      ->legs;
}

std::string gDogSaid;
const char* Dog_speak(Animal* somSelf) {
  // The override does its own work and then calls the parent's version.
  gDogSaid = std::string("woof") +
             SOM_ParentNumResolve(Animal, 1, DogCClassData.parentMtab, speak)(somSelf);
  return gDogSaid.c_str();
}
const char* Dog_fetch(Dog* somSelf, int times) {
  auto* data = static_cast<DogData*>(somDataResolve(somSelf, DogCClassData.instanceDataToken));
  std::snprintf(data->name, sizeof data->name, "x%d", times);
  return data->name;
}

void M_AnimalInit(SOMClass* parent, SOMClass* meta) {
  auto* cls = static_cast<SOMClass*>(_somNew(meta));
  _somInitClass(cls, "M_Animal", parent, 0, 1, 1, 2);
  M_AnimalCClassData.instanceDataToken = _somGetInstanceToken(cls);
  M_AnimalClassData.kingdom =
      _somAddStaticMethod(cls, somIdFromString("kingdom"), somIdFromString("----"),
                          reinterpret_cast<somMethodPtr>(M_Animal_kingdom), nullptr, nullptr);
  M_AnimalCClassData.parentMtab = _somGetPClsMtab(cls);
  _somSetClassData(cls, &M_AnimalClassData);
  _somClassReady(cls);
  M_AnimalClassData.classObject = cls;
}

void AnimalInit(SOMClass* parent, SOMClass* meta) {
  auto* cls = static_cast<SOMClass*>(_somNew(meta));
  _somInitClass(cls, "Animal", parent, sizeof(AnimalData), 2, 1, 2);
  AnimalCClassData.instanceDataToken = _somGetInstanceToken(cls);
  AnimalClassData.speak =
      _somAddStaticMethod(cls, somIdFromString("speak"), somIdFromString("----"),
                          reinterpret_cast<somMethodPtr>(Animal_speak), nullptr, nullptr);
  AnimalClassData.legs =
      _somAddStaticMethod(cls, somIdFromString("legs"), somIdFromString("----"),
                          reinterpret_cast<somMethodPtr>(Animal_legs), nullptr, nullptr);
  _somOverrideSMethod(cls, somIdFromString("somInit"),
                      reinterpret_cast<somMethodPtr>(Animal_somInit));
  AnimalCClassData.parentMtab = _somGetPClsMtab(cls);
  _somSetClassData(cls, &AnimalClassData);
  _somClassReady(cls);
  AnimalClassData.classObject = cls;
}

void DogInit(SOMClass* parent, SOMClass* meta) {
  auto* cls = static_cast<SOMClass*>(_somNew(meta));
  _somInitClass(cls, "Dog", parent, sizeof(DogData), 1, 1, 2);
  DogCClassData.instanceDataToken = _somGetInstanceToken(cls);
  DogClassData.fetch =
      _somAddStaticMethod(cls, somIdFromString("fetch"), somIdFromString("----"),
                          reinterpret_cast<somMethodPtr>(Dog_fetch), nullptr, nullptr);
  _somOverrideSMethod(cls, somIdFromString("speak"), reinterpret_cast<somMethodPtr>(Dog_speak));
  DogCClassData.parentMtab = _somGetPClsMtab(cls);
  _somSetClassData(cls, &DogClassData);
  _somClassReady(cls);
  DogClassData.classObject = cls;
}

SOMClass* M_AnimalNewClass() {
  if (!M_AnimalClassData.classObject) {
    somEnvironmentNew();
    SOMClass* parent = _somFindClass(SOMClassMgrObject, somIdFromString("SOMClass"), 0, 0);
    somConstructClass(M_AnimalInit, parent, _somGetClass(parent), &M_AnimalClassData.classObject);
  }
  return M_AnimalClassData.classObject;
}
SOMClass* AnimalNewClass() {
  if (!AnimalClassData.classObject) {
    somEnvironmentNew();
    SOMClass* parent = _somFindClass(SOMClassMgrObject, somIdFromString("SOMObject"), 0, 0);
    somConstructClass(AnimalInit, parent, M_AnimalNewClass(), &AnimalClassData.classObject);
  }
  return AnimalClassData.classObject;
}
SOMClass* DogNewClass() {
  if (!DogClassData.classObject) {
    AnimalNewClass();
    SOMClass* parent = _somFindClass(SOMClassMgrObject, somIdFromString("Animal"), 1, 2);
    somConstructClass(DogInit, parent, M_AnimalNewClass(), &DogClassData.classObject);
  }
  return DogClassData.classObject;
}

// Captures somPrintf output and SOMError reports for the length of a test.
class Captured : public ::testing::Test {
 protected:
  static inline std::string out;
  static inline std::vector<int> errors;
  void SetUp() override {
    out.clear();
    errors.clear();
    savedOut_ = SOMOutCharRoutine;
    savedError_ = SOMError;
    SOMOutCharRoutine = [](char c) {
      out += c;
      return 1;
    };
    SOMError = [](int code, const char*, int) { errors.push_back(code); };
    DogNewClass();
  }
  void TearDown() override {
    SOMOutCharRoutine = savedOut_;
    SOMError = savedError_;
  }

 private:
  somTP_SOMOutCharRoutine* savedOut_ = nullptr;
  somTP_SOMError* savedError_ = nullptr;
};

using ObjectModel = Captured;

TEST_F(ObjectModel, TokensReachTheObjectsOwnMethodAndParentCallsReachTheParents) {
  auto* animal = static_cast<Animal*>(_somNew(AnimalClassData.classObject));
  auto* dog = static_cast<Dog*>(_somNew(DogClassData.classObject));
  ASSERT_NE(animal, nullptr);
  ASSERT_NE(dog, nullptr);
  EXPECT_NE(AnimalClassData.speak, nullptr);
  EXPECT_NE(AnimalClassData.speak, AnimalClassData.legs);

  EXPECT_STREQ(SOM_Resolve(animal, Animal, speak)(animal), "...");
  // The same token on a Dog finds the override, which called the parent's version.
  EXPECT_STREQ(SOM_Resolve(dog, Animal, speak)(dog), "woof...");
  // somInit ran through the token on both (Animal's override set the legs).
  EXPECT_EQ(SOM_Resolve(dog, Animal, legs)(dog), 4u);
  EXPECT_STREQ(SOM_Resolve(dog, Dog, fetch)(dog, 3), "x3");
  // A token of a method the object's class does not have is reported and gives nothing.
  EXPECT_EQ(somResolve(animal, DogClassData.fetch), nullptr);
  EXPECT_EQ(errors, std::vector<int>{SOMERROR_MethodNotFound});
  _somFree(animal);
  _somFree(dog);
}

TEST_F(ObjectModel, InstanceDataOfEachClassLiesApartInsideTheObject) {
  auto* dog = static_cast<Dog*>(_somNew(DogClassData.classObject));
  auto* mine = static_cast<char*>(somDataResolve(dog, DogCClassData.instanceDataToken));
  auto* parents = static_cast<char*>(somDataResolve(dog, AnimalCClassData.instanceDataToken));
  EXPECT_GE(mine, parents + sizeof(AnimalData));
  EXPECT_LE(mine + sizeof(DogData),
            reinterpret_cast<char*>(dog) + _somGetInstanceSize(DogClassData.classObject));
  std::memset(mine, 'z', sizeof(DogData));
  EXPECT_EQ(SOM_Resolve(dog, Animal, legs)(dog), 4u);  // the parent's part is untouched
  _somFree(dog);
}

TEST_F(ObjectModel, ClassTestsAndNamesFollowTheFamily) {
  auto* animal = _somNew(AnimalClassData.classObject);
  auto* dog = _somNew(DogClassData.classObject);
  EXPECT_TRUE(_somIsA(dog, AnimalClassData.classObject));
  EXPECT_TRUE(_somIsA(dog, SOMObjectClassData.classObject));
  EXPECT_FALSE(_somIsA(animal, DogClassData.classObject));
  EXPECT_STREQ(_somGetClassName(dog), "Dog");
  EXPECT_STREQ(_somGetClassName(DogClassData.classObject), "M_Animal");
  EXPECT_EQ(_somGetClass(DogClassData.classObject), M_AnimalClassData.classObject);
  EXPECT_EQ(_somGetParent(DogClassData.classObject), AnimalClassData.classObject);
  EXPECT_TRUE(_somRespondsTo(dog, somIdFromString("fetch")));
  EXPECT_TRUE(_somRespondsTo(dog, somIdFromString("speak")));
  EXPECT_FALSE(_somRespondsTo(animal, somIdFromString("fetch")));
  EXPECT_FALSE(
      _somRespondsTo(dog, somIdFromString("kingdom")));  // a class method, not an instance one
  EXPECT_EQ(somIdFromString("fetch"), somIdFromString("fetch"));
  _somFree(animal);
  _somFree(dog);
}

TEST_F(ObjectModel, ClassMethodsAreFoundThroughTheMetaclassTable) {
  SOMClass* dogClass = DogClassData.classObject;
  auto kingdom = SOM_Resolve(dogClass, M_Animal, kingdom);
  ASSERT_NE(kingdom, nullptr);
  EXPECT_EQ(kingdom(static_cast<M_Animal*>(dogClass)), 7);
}

TEST_F(ObjectModel, DispatchByNameCallsTheOverrideAndRefusesUnknownMethods) {
  auto* dog = _somNew(DogClassData.classObject);
  const char* said = nullptr;
  EXPECT_TRUE(somDispatch<somTP_Animal_speak>(dog, &said, somIdFromString("speak")));
  EXPECT_STREQ(said, "woof...");
  EXPECT_TRUE(somDispatch<somTP_Dog_fetch>(dog, &said, somIdFromString("fetch"), 12));
  EXPECT_STREQ(said, "x12");
  const char* untouched = "sentinel";
  EXPECT_FALSE(somDispatch<somTP_Dog_fetch>(dog, &untouched, somIdFromString("bark"), 1));
  EXPECT_STREQ(untouched, "sentinel");
  EXPECT_EQ(somResolveByName(dog, "legs"), reinterpret_cast<somMethodPtr>(Animal_legs));
  EXPECT_EQ(somResolveByName(dog, "bark"), nullptr);
  _somFree(dog);
}

TEST_F(ObjectModel, ClassManagerFindsClassesByNameAndVersion) {
  struct Case {
    const char* name;
    integer4 major, minor;
    bool found;
  };
  const Case cases[] = {
      {"Dog", 0, 0, true},  {"Dog", 1, 0, true},  {"Dog", 1, 2, true},  {"Dog", 0, 2, true},
      {"Dog", 1, 3, false}, {"Dog", 2, 0, false}, {"Dog", 0, 3, false}, {"Cat", 0, 0, false},
  };
  for (const Case& c : cases) {
    SOMClass* cls = _somFindClass(SOMClassMgrObject, somIdFromString(c.name), c.major, c.minor);
    EXPECT_EQ(cls != nullptr, c.found) << c.name << " " << c.major << "." << c.minor;
    if (cls) {
      EXPECT_EQ(cls, DogClassData.classObject);
    }
  }
}

TEST_F(ObjectModel, ConstructionRunsOnceAndMisuseIsReported) {
  SOMClass* before = DogClassData.classObject;
  int runs = 0;
  static int* counter;
  counter = &runs;
  somConstructClass([](SOMClass*, SOMClass*) { ++*counter; }, AnimalClassData.classObject,
                    M_AnimalClassData.classObject, &DogClassData.classObject);
  EXPECT_EQ(runs, 0);
  EXPECT_EQ(DogClassData.classObject, before);

  // A class being built: more methods than declared, and overrides of unknown names, are refused.
  static SOMClass* scratch;
  scratch = nullptr;
  somConstructClass(
      [](SOMClass* parent, SOMClass* meta) {
        auto* cls = static_cast<SOMClass*>(_somNew(meta));
        _somInitClass(cls, "Scratch", parent, 0, 1, 1, 0);
        EXPECT_NE(
            _somAddStaticMethod(cls, somIdFromString("one"), nullptr,
                                reinterpret_cast<somMethodPtr>(Animal_speak), nullptr, nullptr),
            nullptr);
        EXPECT_EQ(
            _somAddStaticMethod(cls, somIdFromString("two"), nullptr,
                                reinterpret_cast<somMethodPtr>(Animal_speak), nullptr, nullptr),
            nullptr);
        EXPECT_FALSE(_somOverrideSMethod(cls, somIdFromString("noSuchMethod"),
                                         reinterpret_cast<somMethodPtr>(Animal_speak)));
        _somClassReady(cls);
        scratch = cls;
      },
      AnimalClassData.classObject, M_AnimalClassData.classObject, &scratch);
  ASSERT_NE(scratch, nullptr);
  EXPECT_EQ(errors, (std::vector<int>{SOMERROR_TooManyMethods, SOMERROR_MethodNotFound}));
  EXPECT_EQ(_somFindClass(SOMClassMgrObject, somIdFromString("Scratch"), 1, 0), scratch);
}

TEST_F(ObjectModel, PrintAndErrorRoutinesCanBeReplaced) {
  int n = somPrintf("%sNewClass: Error, bad version numbers.\n", "Dog");
  EXPECT_EQ(out, "DogNewClass: Error, bad version numbers.\n");
  EXPECT_EQ(n, static_cast<int>(out.size()));
  SOMError(20079, "unit", 12);
  EXPECT_EQ(errors, std::vector<int>{20079});
}

}  // namespace
