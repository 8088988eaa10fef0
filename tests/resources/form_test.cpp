// Form resources: the compiled layouts and the forms the library builds from them.
#include <gtest/gtest.h>

#include "formats/resource_format.h"
#include "penlib/penlib.h"
#include "penlib/rsc/resources.h"
#include "penlib/ui/forms.h"
#include "penlib/ui/windows.h"
#include "resources/tools/form_source.h"
#include "tests/resources/helpers.h"

namespace {

using namespace rscfmt;
using penlib::Form;

// GoogleTest builds a new fixture object for each test, so the member installs the library before
// the test body and uninstalls it afterwards. Handles from one test mean nothing in the next.
struct FormsTest : ::testing::Test {
  // The library's state goes with the test: the open files and the forms.
  rsctest::InstalledLibrary library;
};

TEST_F(FormsTest, RecordLayoutOfBeefForm) {
  std::vector<uint8_t> r = rsctest::BuiltResource(0x800B);
  ASSERT_EQ(r.size(), 1267u);
  const uint8_t* p = r.data();
  // The view is dereferenced at once, which relies on the size check above: Record gives null when
  // the structure does not fit in the bytes.
  const FormResourceHeader& h = *Record<FormResourceHeader>(r, 0);
  // -1 is stored as it stands; it becomes the full screen width only when the library builds the
  // form.
  EXPECT_EQ(h.bounds.width, -1);
  EXPECT_EQ(h.fieldCount, 0);
  EXPECT_EQ(h.controlCount, 7);
  EXPECT_EQ(h.labelCount, 8);
  EXPECT_EQ(h.pictureCount, 1);
  EXPECT_EQ(GetU32(p + 20), 0u);     // no fields: null pointer
  EXPECT_EQ(h.controls.offset, 80);  // controls come first
  EXPECT_EQ(h.controls.marker, 0xFFFF);
  // The lists follow one another without gaps. Seven controls of 51 bytes put the labels at 80 +
  // 357 = 437, and eight labels of 19 bytes put the pictures at 589.
  EXPECT_EQ(h.labels.offset, 80 + 7 * 51);
  EXPECT_EQ(GetU32(p + 32), 0u);  // the fifth list
  EXPECT_EQ(h.pictures.offset, 80 + 7 * 51 + 8 * 19);
  size_t table = h.strings.offset;
  // One picture record of 16 bytes brings the string table to 605.
  EXPECT_EQ(table, 80u + 7 * 51 + 8 * 19 + 16);
  EXPECT_EQ(p[table], 'S');
  EXPECT_EQ(GetU16(p + table + 2), 11);
  // The word 16 + 2 * 11 bytes into the table gives the distance from the table's start to its
  // end: 1267 - 605 = 662. It is relative to the table, not to the resource.
  EXPECT_EQ(table + GetU16(p + table + 16 + 2 * 11), r.size());  // the table ends the resource
  for (size_t i = 44; i < 80; ++i) EXPECT_EQ(p[i], 0);
  // The fourth control: check box 0x800D, group 1, text 4, with its caption's offset.
  const ControlRecord& c = *Record<ControlRecord>(r, 80 + 3 * 51);
  // A control names its text by index and also carries the caption's place directly. Both have to
  // lead to the same string.
  EXPECT_EQ(c.textIndex, 4);
  EXPECT_EQ(c.group, 1);
  EXPECT_EQ(c.bounds.width, 225);
  EXPECT_EQ(c.id, 0x800D);
  EXPECT_EQ(c.style, 1);
  EXPECT_EQ(c.drawn, 1);
  // Eleven bytes at offset 24 of the record, compared as raw bytes so that their order within the
  // record is fixed too.
  const uint8_t constants[] = {11, 0, 0, 0, 1, 0, 0, 0, 1, 0, 1};
  EXPECT_TRUE(std::equal(std::begin(constants), std::end(constants), p + 80 + 3 * 51 + 24));
  // The caption is an offset from the start of the resource to a zero-terminated string, so it can
  // be read without going through the string table.
  size_t caption = c.caption;
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(p + caption)), "Boeuf Bourgignon - $12.50");
  // The first line label: kind 1, no text, 248 x 0.
  const LabelRecord& l = *Record<LabelRecord>(r, 80 + 7 * 51);
  EXPECT_EQ(l.id, 111);
  EXPECT_EQ(l.kind, 1);
  EXPECT_EQ(l.rect.width, 248);
}

TEST_F(FormsTest, CalcFormHasNoTextsAndNoCaptions) {
  std::vector<uint8_t> r = rsctest::BuiltResource(0x804A);
  ASSERT_EQ(r.size(), 1085u);
  const FormResourceHeader& h = *Record<FormResourceHeader>(r, 0);
  // Without texts there is no string table, and both halves of its pointer are zero; a pointer in
  // use has the marker 0xFFFF.
  EXPECT_EQ(h.strings.offset, 0);
  EXPECT_EQ(h.strings.marker, 0);
  // Fields come before controls when there are some, so the first field takes the place right
  // after the 80-byte header.
  EXPECT_EQ(h.fields.offset, 80);
  const FieldRecord& f = *Record<FieldRecord>(r, 80);
  EXPECT_EQ(f.id, 3);
  EXPECT_EQ(f.attributes, 0x0200);
  EXPECT_EQ(r[80 + 33], 0);
  EXPECT_EQ(r[80 + 34], 2);
  EXPECT_EQ(r[80 + 63], 18);
  EXPECT_EQ(r[80 + 65], 1);
  for (int i = 0; i < 18; ++i) {
    // One field record of 71 bytes lies between the header and the controls. 80 + 71 + 18 * 51 +
    // 16 for the picture gives the 1085 bytes expected above.
    const ControlRecord& c = *Record<ControlRecord>(r, 80 + 71 + i * 51);
    EXPECT_EQ(c.textIndex, 0);
    EXPECT_EQ(c.caption, 0u);
    EXPECT_EQ(c.drawn, 0);
  }
  // The same resource once more, now as the library builds it: the missing captions must arrive as
  // empty strings, and the picture with its bitmap already attached.
  Form* form = rsctest::LoadBuiltForm(0x804A);
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(form->bounds.left, 375);
  EXPECT_EQ(form->bounds.width, 174);
  ASSERT_EQ(form->controls.size(), 18u);
  for (const auto& c : form->controls) EXPECT_TRUE(c.caption.empty());
  ASSERT_EQ(form->pictures.size(), 1u);
  ASSERT_TRUE(form->pictures[0].bitmap);
  EXPECT_EQ(form->pictures[0].bitmap->width, 174);
  EXPECT_EQ(form->pictures[0].bitmap->height, 162);
}

TEST_F(FormsTest, LibraryFormResolvesTextsAndSizes) {
  Form* beef = rsctest::LoadBuiltForm(0x800B);
  ASSERT_NE(beef, nullptr);
  // The record's -1 has been replaced by the screen size during loading.
  EXPECT_EQ(beef->bounds.width, 640);  // -1: the full screen
  EXPECT_EQ(beef->bounds.height, 400);
  EXPECT_EQ(beef->controls[0].caption, "TELL ME MORE");
  EXPECT_EQ(beef->labels[1].text,
            "Lightly braised sirloin tips in a delicate red wine sauce. Served\r\nwith potatoes "
            "au gratin, french cut green beans and corn muffin.");
  EXPECT_EQ(beef->labels[1].rect.width, -1);  // a label's extent is the drawing's business
  ASSERT_EQ(beef->pictures.size(), 1u);
  EXPECT_EQ(beef->pictures[0].rect.left, -3);
  EXPECT_EQ(beef->pictures[0].rect.width, 640);  // -1: the bitmap's size
  EXPECT_EQ(beef->pictures[0].rect.height, 400);
  EXPECT_EQ(beef->pictures[0].bitmapId, 0x8007);

  Form* intro = rsctest::LoadBuiltForm(0x801D);
  ASSERT_NE(intro, nullptr);
  // 643 is wider than the 640-pixel screen and is kept. Sizes are filled in for -1 and are not
  // clamped.
  EXPECT_EQ(intro->pictures[0].rect.width, 643);  // stored sizes stay
  EXPECT_EQ(intro->labels[0].id, 0x801F);
  EXPECT_EQ(intro->labels[0].rect.height, 16);
}

TEST_F(FormsTest, IndicesValuesAndFieldTexts) {
  uint16_t extras = 0, check = 0;
  ASSERT_NE(rsctest::LoadBuiltForm(0x802E, &extras), nullptr);
  ASSERT_NE(rsctest::LoadBuiltForm(0x8042, &check), nullptr);
  using namespace penlib;
  EXPECT_EQ(GetControlIndex(extras, 0x803F), 18);  // the last of 19 controls
  EXPECT_EQ(GetControlIndex(extras, 0x8045), kNotFound);
  EXPECT_EQ(GetControlIndex(0x4444, 1000), kNotFound);
  Form* f = penlib::FindForm(extras);
  EXPECT_EQ(f->labels[2].id, 102);
  EXPECT_EQ(f->labels[3].id, 102);
  EXPECT_EQ(f->labels[3].text, "BEVERAGES");

  uint16_t box = GetControlIndex(extras, 0x8031);
  EXPECT_EQ(GetControlValue(extras, box), 0);
  SetControlValue(extras, box, 1);
  EXPECT_EQ(GetControlValue(extras, box), 1);
  SetControlValue(extras, 99, 1);  // out of range: nothing happens
  EXPECT_EQ(GetControlValue(extras, 99), 0);

  EXPECT_EQ(GetFieldIndex(check, 0x8048), 2);
  EXPECT_EQ(GetFieldIndex(check, 0x8046), kNotFound);  // a control, not a field
  uint16_t tip = GetFieldIndex(check, 0x8045);
  penlib::TextDescriptor d{"15.5xyz", 4};
  SetObjectData(check, tip, ops::kObjectDataFieldText, &d);
  penlib::TextDescriptor out{nullptr, 0};
  GetObjectData(check, tip, ops::kObjectDataFieldText, &out);
  ASSERT_NE(out.text, nullptr);
  EXPECT_EQ(out.length, 4);
  EXPECT_STREQ(out.text, "15.5");  // the library's own zero-terminated copy
  EXPECT_NE(out.text, d.text);
  penlib::TextDescriptor empty{"", 0};
  SetObjectData(check, tip, ops::kObjectDataFieldText, &empty);
  GetObjectData(check, tip, ops::kObjectDataFieldText, &out);
  EXPECT_EQ(out.length, 0);
  EXPECT_STREQ(out.text, "");
  Form* cf = penlib::FindForm(check);
  EXPECT_EQ(cf->fields[2].attributes, 0x4003);
}

TEST_F(FormsTest, DeleteFormThroughTheVariable) {
  uint16_t handle = 0;
  // The handle is kept apart from the variable passed to DeleteForm, because that call overwrites
  // its argument and the old value is needed to look the form up afterwards.
  ASSERT_NE(rsctest::LoadBuiltForm(0x804C, &handle), nullptr);
  // The status starts at 1 so that the 0 expected below must have been written by the call.
  uint16_t variable = handle, status = 1;
  penlib::DeleteForm(&variable, &status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(variable, 0xFFFF);
  EXPECT_EQ(penlib::FindForm(handle), nullptr);
  // The variable now holds 0xFFFF. Deleting through it again is reported as an error and leaves
  // the variable unchanged.
  penlib::DeleteForm(&variable, &status);
  EXPECT_NE(status, 0);
  EXPECT_EQ(variable, 0xFFFF);
}

TEST_F(FormsTest, InitFormRefusesWhatIsNoForm) {
  uint16_t status = 0;
  // The container stays open during the loop, so a refusal comes from the kind of resource and not
  // from a closed file.
  uint16_t file = penlib::rsc::OpenResourceFile(ORSA_CONTAINER, &status);
  for (uint16_t id : {0x800A, 0x8000, 0x800C}) {  // the font, a bitmap, an object inside a form
    // The returned value is kNotFound in place of a handle, and the status tells of the failure as
    // well.
    EXPECT_EQ(penlib::InitForm(id, &status), penlib::kNotFound);
    EXPECT_NE(status, 0);
  }
  penlib::rsc::CloseResourceFile(file, &status);
}

TEST(FormSource, ErrorsNameTheLine) {
  struct Case {
    const char* source;
    const char* message;
  } cases[] = {
      {"button 1 0 0 1 1", "line 1: the source must begin with 'form'"},
      {"form 1 bounds 0 0 1 1\ntext 2 \"x\"", "line 2: texts are numbered"},
      {"form 1 bounds 0 0 1 1\nbutton 5 0 0 1 1 text 1", "control 5 names a text"},
      {"form 1 bounds 0 0 1 1\nlabel 5 0 0 1", "line 2: want: label"},
      {"form 1 bounds 0 0 1 1\ntext 1 \"open", "line 2: unterminated text"},
      {"form 1 bounds 0 0 1 1\nwidget 1", "line 2: unknown record kind"},
  };
  for (const Case& c : cases) {
    // A new form and error text for each case keep the results of one source out of the next.
    rscbuild::FormSource form;
    std::string error;
    EXPECT_FALSE(rscbuild::ParseFormSource(c.source, form, &error)) << c.source;
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
  }
}

}  // namespace
