// Where the later stages plug into the driver. Every entry is null until its
// stage is built: the parser (tv_parse), the checker (tv_check), the interface
// graph (tv_build_interface), the code generator (tv_codegen), the source map
// (tv_build_source_map) and the assembler (tv_assemble).
#include "audio_engine/compiler/tv_stages.h"

extern const tv_stage_table tv_stages = {
    /*parse=*/nullptr,
    /*check=*/nullptr,
    /*build_interface=*/nullptr,
    /*codegen=*/nullptr,
    /*build_source_map=*/nullptr,
    /*assemble=*/nullptr,
};
