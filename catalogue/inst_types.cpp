#include "catalogue/inst_types.h"

#include "common/not_available.h"

InstTypesData::type_t& InstTypesData::product_t::getType(const std::string& /*name*/) {
  not_available("InstTypesData::product_t::getType");
}

InstTypesData::product_t& InstTypesData::getProduct(const std::string& /*id*/) {
  not_available("InstTypesData::getProduct");
}
