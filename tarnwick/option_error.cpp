#include "option_error.h"

#include <map>
#include <utility>

namespace qel {

namespace po = boost::program_options;

namespace {

// Boost keeps the substitutions of an error protected; member pointers named
// through a derived class read them from any error object.
struct ErrorParts : po::error_with_option_name {
  using Substitutions = std::map<std::string, std::string>;
  using Defaults = std::map<std::string, std::pair<std::string, std::string>>;

  static const Substitutions& Values(const po::error_with_option_name& e) {
    return e.*(&ErrorParts::m_substitutions);
  }
  static const Defaults& ValueDefaults(const po::error_with_option_name& e) {
    return e.*(&ErrorParts::m_substitution_defaults);
  }
  static std::string Prefix(const po::error_with_option_name& e) {
    return (e.*(&ErrorParts::get_canonical_option_prefix))();
  }
};

// The placeholder tokens ("%name%") and their texts, as boost assigns them: a
// default where the value is missing or empty, else the value.
std::map<std::string, std::string> Tokens(const po::error_with_option_name& e) {
  ErrorParts::Substitutions values = ErrorParts::Values(e);
  values["canonical_option"] = e.get_option_name();
  values["prefix"] = ErrorParts::Prefix(e);
  std::map<std::string, std::string> tokens;
  for (const auto& [name, fromTo] : ErrorParts::ValueDefaults(e)) {
    const auto value = values.find(name);
    if (value == values.end() || value->second.empty()) tokens.emplace(fromTo.first, fromTo.second);
  }
  for (const auto& [name, value] : values) tokens.emplace("%" + name + "%", value);
  return tokens;
}

}  // namespace

std::string OptionErrorText(const po::error& e) {
  const auto* named = dynamic_cast<const po::error_with_option_name*>(&e);
  if (!named) return e.what();
  const std::map<std::string, std::string> tokens = Tokens(*named);
  const std::string& pattern = named->m_error_template;
  std::string text;
  for (std::size_t i = 0; i < pattern.size();) {
    const std::size_t end = pattern[i] == '%' ? pattern.find('%', i + 1) : std::string::npos;
    const auto token = end == std::string::npos ? tokens.end() : tokens.find(pattern.substr(i, end - i + 1));
    if (token != tokens.end()) {
      text += token->second;
      i = end + 1;
    } else {
      text += pattern[i++];
    }
  }
  return text;
}

}  // namespace qel
