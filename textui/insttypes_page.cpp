// The installation-types page: one type per product and the L request.

#include <iomanip>

#include "components/component_manager.h"
#include "textui/text_dialogs.h"

namespace textui {

// The reference points into the vector, so a later call that appends another product can
// invalidate it. Calls for products already present leave it valid.
std::string& DlgInstTypes::chosenTypeOf(const std::string& productId) {
  for (auto& choice : choices) {
    if (choice.first == productId) return choice.second;
  }
  choices.emplace_back(productId, std::string());
  return choices.back().second;
}

// Each product starts with its first type, or with an empty name if it has none. This also fills
// `choices` in table order.
TextDlgInstTypes::TextDlgInstTypes(ComponentManager* manager) : DlgInstTypes(manager) {
  for (const InstTypesData::product_t& product : components->instTypes.products) {
    chosenTypeOf(product.id) = product.types.empty() ? std::string() : product.types[0].name;
  }
}

// Products and types share one run of numbers, which selectItem() takes apart again. With a single
// product its list is left out and the types start at 1.
void TextDlgInstTypes::printPage() {
  InstTypesData& table = components->instTypes;
  InstTypesData::product_t& current = table.getProduct(currentProduct_);
  int number = 1;
  if (choices.size() == 1) {
    printHeader(fill("insttypes_page_hdr1", {current.name}));
    out() << text("insttypes_page_body") << "\n\n";
  } else {
    printHeader(text("insttypes_page_hdr"));
    out() << text("insttypes_page_body") << "\n\n";
    for (InstTypesData::product_t& product : table.products) {
      out() << std::setw(2) << number++ << ". (" << (product.id == currentProduct_ ? '*' : ' ')
            << ") " << product.name << " (" << product.getType(chosenTypeOf(product.id)).name
            << " installation)\n";
    }
    out() << "\n" << fill("insttypes_page_hdr1", {current.name}) << ":\n\n";
  }
  const std::string& chosen = chosenTypeOf(currentProduct_);
  for (const InstTypesData::type_t& type : current.types) {
    out() << std::setw(2) << number++ << ". (" << (type.name == chosen ? '*' : ' ') << ") "
          << type.name << "\n       " << type.description << "\n\n";
  }
  out() << "\n" << text("insttypes_page_bottom");
}

// With two products and three types, 1 and 2 switch the product and 3 to 5 choose a type: 4 gives
// index 4 - 3 = 1, the second type. A number out of range changes nothing, and the page is simply
// shown again.
void TextDlgInstTypes::selectItem(int number) {
  InstTypesData& table = components->instTypes;
  int first = 1;
  if (choices.size() >= 2) {
    const int products = static_cast<int>(table.products.size());
    if (number >= 1 && number <= products) {
      currentProduct_ = table.products[number - 1].id;
      return;
    }
    first = products + 1;
  }
  const InstTypesData::product_t& current = table.getProduct(currentProduct_);
  const int index = number - first;
  if (index >= 0 && index < static_cast<int>(current.types.size())) {
    chosenTypeOf(currentProduct_) = current.types[index].name;
  }
}

// The L request is cleared for each showing, while the chosen types are kept. Without products
// there is nothing to ask and the page is passed over.
int TextDlgInstTypes::show() {
  customize = false;
  if (choices.empty()) return kNext;
  currentProduct_ = choices.front().first;
  for (;;) {
    printPage();
    const Answer answer = readAnswer('N');
    if (answer.isNumber) {
      selectItem(answer.number);
      continue;
    }
    const int result = navigate(answer, {{'L', [this] {
                                            customize = true;
                                            return static_cast<int>(kNext);
                                          }}});
    // Zero means that the answer did not leave the page. L ends it with kNext like N, and only
    // `customize` tells the two apart.
    if (result != 0) return result;
  }
}

}  // namespace textui
