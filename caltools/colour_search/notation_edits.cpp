/*
 * Moves the notation texts both ways between the shared edits and a ColourNotationFields. Take
 * copies each edit's text without parsing it. Show writes every field back and enables the edits
 * group by group. All eleven edit pointers must be set before either is called.
 */
#include "caltools/colour_search/notation_edits.h"

#include <QLineEdit>

namespace caltools {
namespace {

QString Text(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

void NotationEdits::Take(ColourNotationFields& fields) const {
  fields.red = red->text().toStdString();
  fields.green = green->text().toStdString();
  fields.blue = blue->text().toStdString();
  fields.code = code->text().toStdString();
  fields.hex = hex->text().toStdString();
  for (std::size_t i = 0; i < 3; ++i) {
    fields.lab[i] = lab[i]->text().toStdString();
    fields.lch[i] = lch[i]->text().toStdString();
  }
}

void NotationEdits::Show(const ColourNotationFields& fields, const ColourNotationEnabled& enabled) const {
  red->setText(Text(fields.red));
  green->setText(Text(fields.green));
  blue->setText(Text(fields.blue));
  code->setText(Text(fields.code));
  hex->setText(Text(fields.hex));
  // The three RGB edits share one flag, while each of the other groups has its own.
  for (QLineEdit* edit : {red, green, blue}) edit->setEnabled(enabled.rgb);
  code->setEnabled(enabled.code);
  hex->setEnabled(enabled.hex);
  for (std::size_t i = 0; i < 3; ++i) {
    lab[i]->setText(Text(fields.lab[i]));
    lch[i]->setText(Text(fields.lch[i]));
    lab[i]->setEnabled(enabled.lab);
    lch[i]->setEnabled(enabled.lch);
  }
}

}  // namespace caltools
