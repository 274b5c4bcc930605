// Where the later stages plug into the driver: the parser (tv_parse), the
// checker (tv_check), the interface graph (tv_build_interface), the code
// generator (tv_codegen), the source map (tv_build_source_map) and the
// assembler (tv_assemble).
#include "audio_engine/compiler/tv_stages.h"

#include "audio_engine/assembler/tv_assemble.h"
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
    /*assemble=*/tv_assemble,
};
