// The program's shell: command line, obtaining the request text, running the
// search, composing the response and writing the output files.
#include "tarnix.h"

#include "exception.h"
#include "json.h"
#include "option_error.h"
#include "response.h"

#include <boost/filesystem/operations.hpp>
#include <boost/program_options.hpp>

#include <cmath>
#include <fstream>
#include <iostream>
#include <numeric>

namespace qel {

namespace po = boost::program_options;

namespace {

void StripCarriageReturn(std::string& line) {
  if (!line.empty() && line.back() == '\r') line.pop_back();
}

// The lines of a request file joined into one, carriage returns dropped. A
// path that is no readable file is noted in the response and stays the text;
// one that cannot be examined (a missing file) is noted with the system's
// reason unless it is JSON text itself (such as [1]).
std::string ReadRequestFile(const std::string& path, std::ostream& notes) {
  boost::system::error_code ec;
  if (!boost::filesystem::is_regular_file(path, ec)) {
    rapidjson::Document asText;
    if (!ec) {
      notes << "ERROR: Invalid JSON filename : " << path << std::endl;
    } else if (asText.Parse(path.c_str()).HasParseError()) {
      notes << "ERROR: Invalid JSON filename : " << path << " (" << ec.message() << ")" << std::endl;
    }
    return path;
  }
  std::ifstream file(path);
  if (!file.is_open()) {
    notes << "ERROR: Unable to read file : " << path << std::endl;
    return path;
  }
  std::string joined, line;
  while (std::getline(file, line)) {
    StripCarriageReturn(line);
    joined += line;
  }
  return joined;
}

// The request text the "json" option gives: a line of standard input for
// "stdin"; else the value, its enclosing quotes dropped, or the file it names
// when it is no JSON object.
std::string RequestText(std::string value, std::istream& in, std::ostream& notes) {
  if (value == "stdin") {
    std::string line;
    std::getline(in, line);
    StripCarriageReturn(line);
    return line;
  }
  if (!value.empty() && value[0] == '\'') {
    if (value.size() < 2) throw exception("invalid string position");
    value = value.substr(1, value.size() - 2);
  }
  if (value.empty() || value[0] != '{') return ReadRequestFile(value, notes);
  return value;
}

// The JG part of the response: the best design's determinant, its expanded
// model matrix, the centred variance matrix, the information matrix and the
// design metric det(X'PX)^(1/p).
void WriteJgResults(tarnix& t, JsonWriter& writer) {
  const Matrix d = t.bestDesign;
  const double bestdvalue = t.DValue(d);
  const Matrix x = ExpandModelMatrix(d, t.modelTerms);
  const Matrix info = t.InformationMatrix(x);
  const int p = static_cast<int>(t.modelmatrix.shape()[0]) + t.factorCount;
  Matrix varcovar = MakeMatrix(0, 0, 0.0);
  double designmetric = 0.0;
  if (p > 1) {
    std::vector<int> columns(p);
    std::iota(columns.begin(), columns.end(), 0);
    varcovar = t.CentredInverseOfColumns(x, x.Rows(), columns);
    const Array2& v = varcovar.Storage();
    const bool finite = std::all_of(v.data(), v.data() + v.num_elements(), [](double e) { return std::isfinite(e); });
    designmetric = finite ? std::pow(varcovar.Inverse().Determinant(), 1.0 / p)
                          : std::numeric_limits<double>::quiet_NaN();
  }
  writer.Key("bestdvalue");
  WriteNumber(writer, bestdvalue);
  writer.Key("bestdesign");
  WriteMatrixObject(writer, x);
  writer.Key("varcovarmatrix");
  WriteMatrixObject(writer, varcovar);
  writer.Key("infomatrix");
  WriteMatrixObject(writer, info);
  writer.Key("designmetric");
  WriteNumber(writer, designmetric);
}

}  // namespace

tarnix::tarnix() : tarnix(std::cin, std::cout, std::cerr) {}

tarnix::tarnix(std::istream& in, std::ostream& out, std::ostream& err) : in_(in), out_(out), err_(err) {}

void tarnix::Run(int argc, const char* const* argv) {
  try {
    responseStream.str("");
    responseStream.clear();
    runMode = 'p';
    po::options_description desc("tarnwick Options", 80, 40);
    desc.add_options()("help,h", "Display the details for the usage of this utility")(
        "json,j", po::value<std::string>(),
        "Process the request defined in the JSON file referred to by the path. A literal value of stdin "
        "will cause the json string to be read as a single line from the standard input stream.");
    po::variables_map vm;
    try {
      po::store(po::parse_command_line(argc, argv, desc), vm);
      if (vm.count("json")) {
        try {
          const std::string v = RequestText(vm["json"].as<std::string>(), in_, responseStream);
          rapidjson::Document document;
          document.Parse(v.c_str());
          if (document.HasParseError()) throw exception(ParseErrorText(document, v));
          requestText = v;
          runMode = 'o';
        } catch (const std::exception& e) {
          responseStream << " tarnwick " << std::endl
                         << "ERROR: Invalid JSON request " << std::endl
                         << e.what() << std::endl
                         << "Done..." << std::endl;
          ShowFailure();
          return;
        }
      }
      if (vm.count("help")) runMode = 'p';
      po::notify(vm);
    } catch (const po::error& e) {
      responseStream << " tarnwick " << std::endl
                     << "ERROR: " << OptionErrorText(e) << std::endl
                     << std::endl
                     << desc << std::endl;
      ShowFailure();
      return;
    }
    if (runMode != 'o') {
      err_ << "============ tarnwick Help ============" << std::endl << desc << std::endl;
      return;
    }
    try {
      ProcessRequest();
    } catch (const std::exception& e) {
      responseStream << ErrorObject(e.what()) << std::endl;
      ShowFailure();
    }
  } catch (const std::exception& e) {
    err_ << "Unhandled Exception : " << e.what() << ", application will now exit" << std::endl;
    exitStatus = 2;
  }
}

void tarnix::ProcessRequest() {
  ReadRequest(requestText);
  ValidateRequest();
  DeriveLayout();
  rapidjson::StringBuffer buffer(nullptr, 256);
  JsonWriter writer(buffer);
  writer.StartObject();
  if (algorithm == "JG") {
    SearchJG(randomStarts);
    WriteJgResults(*this, writer);
  } else {
    SearchTG(randomStarts);
  }
  writer.Key("design");
  WriteMatrixObject(writer, bestDesign);
  writer.EndObject();
  responseStream << buffer.GetString() << std::endl;
  exitStatus = 0;
  WriteOutputFiles();
}

// A requested file that cannot be written fails the run (exit status 2); the
// other file is still written.
void tarnix::WriteOutputFiles() {
  const auto write = [&](const std::string& path, const auto& content) {
    std::ofstream file(path);
    if (file.is_open()) {
      content(file);
      file.close();
    }
    if (!file.is_open() && file.good()) return;
    err_ << "ERROR: Unable to write file : " << path << std::endl;
    exitStatus = 2;
  };
  if (designOutputPath) write(*designOutputPath, [&](std::ostream& o) { WriteDesignText(o, bestDesign); });
  if (jsonFilePath) write(*jsonFilePath, [&](std::ostream& o) { o << responseStream.str() << std::endl; });
}

// A failed request shows what was composed for it on standard output.
void tarnix::ShowFailure() {
  out_ << responseStream.str();
  out_.flush();
}

int RunTarnwick(int argc, const char* const* argv, std::istream& in, std::ostream& out, std::ostream& err) {
  tarnix optimiser(in, out, err);
  optimiser.Run(argc, argv);
  return optimiser.ExitStatus();
}

}  // namespace qel
