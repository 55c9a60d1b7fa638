#version 100
// Position, a colour per vertex and texture coordinates: particles, and the merged draws of flat
// quads (render/KCQuadBatch).
attribute vec3 kvxPosition;
attribute vec4 kvxColor;
attribute vec2 kvxTexCoord0;

uniform mat4 kvxWorldMatrix;
uniform mat4 kvxViewMatrix;
uniform mat4 kvxProjMatrix;

varying lowp vec4 vColor;
varying vec2 vTexCoord0;

void main()
{
    vColor = kvxColor;
    vTexCoord0 = kvxTexCoord0;
    gl_Position = kvxProjMatrix * kvxViewMatrix * kvxWorldMatrix * vec4(kvxPosition, 1.0);
}
