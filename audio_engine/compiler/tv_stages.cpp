// Where the later stages plug into the driver. The parser (tv_parse), the
// checker (tv_check), the interface graph (tv_build_interface), the code
// generator (tv_codegen) and the source map (tv_build_source_map) are in; the
// assembler (tv_assemble) stays null until it is built.
#include "audio_engine/compiler/tv_stages.h"

#include "audio_engine/codegen/tv_codegen.h"
#include "audio_engine/codegen/tv_graph.h"
#include "audio_engine/compiler/tv_check.h"
#include "audio_engine/compiler/tv_parse.h"

extern const tv_stage_table tv_stages = {
    /*parse=*/tv_parse,
    /*check=*/tv_check,
    /*build_interface=*/tv_build_interface,
    /*codegen=*/tv_codegen,
    /*build_source_map=*/tv_build_source_map,
    /*assemble=*/nullptr,
};
