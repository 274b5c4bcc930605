// Where the later stages plug into the driver. The parser (tv_parse) and the
// checker (tv_check) are in; the interface graph (tv_build_interface), the
// code generator (tv_codegen), the source map (tv_build_source_map) and the
// assembler (tv_assemble) stay null until they are built.
#include "audio_engine/compiler/tv_stages.h"

#include "audio_engine/compiler/tv_check.h"
#include "audio_engine/compiler/tv_parse.h"

extern const tv_stage_table tv_stages = {
    /*parse=*/tv_parse,
    /*check=*/tv_check,
    /*build_interface=*/nullptr,
    /*codegen=*/nullptr,
    /*build_source_map=*/nullptr,
    /*assemble=*/nullptr,
};
