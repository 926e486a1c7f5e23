// The interfaces of the dialog, one unit each, and the one table that ties them to the
// interface list.
//
// A unit is a file of its own (cardopts_aspi.cpp, cardopts_pport.cpp, cardopts_lmq.cpp,
// cardopts_rb6.cpp, cardopts_rbx.cpp, cardopts_qm3.cpp, cardopts_nt.cpp) that holds what the
// interface is: its panel's layout and items, its get procedure (library to panel), its set
// procedure (panel to library) and its stacker rules. The table in cardopts_interfaces.cpp lists
// the units in the order of cboActiveDriver; the dialog, the panel logic and the saving all
// find an interface through it.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

struct InterfaceUnit {
  int16_t listIndex;  // its place in cboActiveDriver
  uint16_t driverId;  // the id its item carries
  const char* name;   // the item's visible text
  // Lays the panel out in the reset frame, before it is read.
  void (*build)();
  // Fills the panel from the library. kFalse only when the library lacks what the interface
  // needs (its driver or its table): the panel then shows its notice. Null: nothing to read.
  int16_t (*get)();
  // Stores a changed panel in the library; ask is Ok's ask flag. Null: nothing to store.
  void (*set)(int16_t ask);
  // Completes the panel once it was read, told what get answered. Null: nothing more.
  void (*finish)(int16_t filled);
  // Its stacker rules, run when a drive is chosen in cboList1. Null: no stacker option.
  void (*stacker)();
  // The changeFlags bits of the controls whose built state the panel remembers.
  uint16_t tracked;
  // Its driver is loaded when the interface is chosen, so that the panel can ask it.
  bool loadsDriver;
};

// The units in list order.
std::span<const InterfaceUnit> InterfaceUnits();
// The unit at a list index; null for no selection or an index beyond the list.
const InterfaceUnit* UnitAt(int32_t listIndex);
// The unit whose item carries driverId; null when none does.
const InterfaceUnit* UnitFor(uint16_t driverId);
// The list index of the item that carries driverId; -1 when none does.
int16_t ListIndexOf(uint16_t driverId);

// ---- ASPI -------------------------------------------------------------------------------------
void buildASPI();
int16_t getASPI();
void setASPI(int16_t ask = 0);
void finishASPI(int16_t filled);
void aspiStackerOption();

// The fields an ASPI drive item carries after its visible name: "<" host adapter "," target
// "," LUN ">" from character 28, a blank, the fourth byte in three digits, then the vendor (8)
// and product (16) copies. With one-digit numbers they sit at the characters 29, 31, 33,
// 36-38, 39-46 and 47-62; a number of more digits moves what follows it along, so the fields
// are found from the ">" that ends the address.
struct AspiItemFields {
  uint8_t address[3] = {};
  uint8_t fourth = 0;
  std::string vendor;
  std::string product;
};
AspiItemFields ReadAspiItem(std::string_view item);
// True when a stacker entry of DCFG 15 names this vendor (8 characters) and product (16) as
// an ASPI item shows them: NULs of the entry's fields count as blanks.
bool AspiStackerEntryMatches(const uint8_t* entry, std::string_view vendor,
                             std::string_view product);

// ---- Parallel Port ----------------------------------------------------------------------------
void buildPPort();
int16_t getPPort();
void setPPort(int16_t ask = 0);

// ---- LMQ --------------------------------------------------------------------------------------
void buildLMQ();
int16_t getLMQ();
void setLMQ(int16_t ask = 0);

// ---- RB-6 -------------------------------------------------------------------------------------
void buildRB6();
int16_t getRB6();
void setRB6(int16_t ask = 0);

// ---- RBX --------------------------------------------------------------------------------------
void buildRBX();
int16_t getRBX();
// askNow true (Ok): the card question follows at once; false: the card write is left pending.
void setRBX(int16_t askNow);

// ---- QM/3 -------------------------------------------------------------------------------------
void buildQM3();

// ---- Windows NT -------------------------------------------------------------------------------
void buildNT();
int16_t getNT();
void setNT(int16_t ask = 0);
void finishNT(int16_t filled);
void ntStackerOption();
